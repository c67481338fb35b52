#include "core/app_translations_data.h"

namespace AppTranslations::Data {

// The store server login: dialog, results and logout.
const TranslationRow kServerBatch[9] = {
    {"Velto-POS Server Login", "Velto-POS サーバーログイン", "Velto-POS 服务器登录", "Đăng nhập máy chủ Velto-POS",
     "Inicio de sesión del servidor Velto-POS"},
    {"Store ID", "店舗ID", "门店ID", "Mã cửa hàng", "ID de tienda"},
    {"Password", "パスワード", "密码", "Mật khẩu", "Contraseña"},
    {"Sign Up", "新規登録", "注册", "Đăng ký", "Registrarse"},
    {"Unable to open the web browser.", "Webブラウザを開けません。", "无法打开网页浏览器。",
     "Không thể mở trình duyệt web.", "No se puede abrir el navegador web."},
    {"Server login succeeded.", "サーバーにログインしました。", "服务器登录成功。", "Đăng nhập máy chủ thành công.",
     "Inicio de sesión en el servidor correcto."},
    {"Login failed: ", "ログイン失敗: ", "登录失败: ", "Đăng nhập thất bại: ", "Error de inicio de sesión: "},
    {"Log out from the server?", "サーバーからログアウトしますか?", "要从服务器退出登录吗?",
     "Đăng xuất khỏi máy chủ?", "¿Cerrar sesión en el servidor?"},
    {"Server connected", "サーバー接続中", "服务器已连接", "Đã kết nối máy chủ", "Servidor conectado"},
};

}  // namespace AppTranslations::Data
