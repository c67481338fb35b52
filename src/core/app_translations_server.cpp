#include "core/app_translations_data.h"

namespace AppTranslations::Data {

// The store server login dialog.
const TranslationRow kServerBatch[4] = {
    {"Velto-POS Server Login", "Velto-POS サーバーログイン", "Velto-POS 服务器登录", "Đăng nhập máy chủ Velto-POS",
     "Inicio de sesión del servidor Velto-POS"},
    {"Store ID", "店舗ID", "门店ID", "Mã cửa hàng", "ID de tienda"},
    {"Password", "パスワード", "密码", "Mật khẩu", "Contraseña"},
    {"Sign Up", "新規登録", "注册", "Đăng ký", "Registrarse"},
};

}  // namespace AppTranslations::Data
