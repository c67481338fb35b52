#include "core/app_translations_data.h"

namespace AppTranslations::Data {

// The store server login dialog.
// (Its title is a row of the settings batch, which names the same login.)
const TranslationRow kServerBatch[5] = {
    {"Store ID", "店舗ID", "门店ID", "Mã cửa hàng", "ID de tienda"},
    {"Password", "パスワード", "密码", "Mật khẩu", "Contraseña"},
    {"Sign Up", "新規登録", "注册", "Đăng ký", "Registrarse"},
    {"Please enter the store ID.", "店舗IDを入力してください。", "请输入门店ID。", "Vui lòng nhập mã cửa hàng.",
     "Introduzca el ID de tienda."},
    {"Please enter the password.", "パスワードを入力してください。", "请输入密码。", "Vui lòng nhập mật khẩu.",
     "Introduzca la contraseña."},
};

}  // namespace AppTranslations::Data
