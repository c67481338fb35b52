#include "core/app_translations_data.h"

namespace AppTranslations::Data {

// The store server login dialog.
// (Its title is a row of the settings batch, which names the same login.)
const TranslationRow kServerBatch[3] = {
    {"Store ID", "店舗ID", "门店ID", "Mã cửa hàng", "ID de tienda"},
    {"Password", "パスワード", "密码", "Mật khẩu", "Contraseña"},
    {"Sign Up", "新規登録", "注册", "Đăng ký", "Registrarse"},
};

}  // namespace AppTranslations::Data
