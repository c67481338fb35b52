// The sales the store server refused: the sales history's mark, the sidebar's
// count and the owner's resend.
#include "core/app_translations_data.h"

namespace AppTranslations::Data {

const TranslationRow kSyncBatch[4] = {
    {"Refused by server", "サーバーが拒否", "服务器已拒收", "Máy chủ từ chối", "Rechazado por el servidor"},
    {"Refused: %1 · Send again", "拒否 %1件 · 再送信", "被拒 %1 笔 · 重新发送", "Bị từ chối: %1 · Gửi lại",
     "Rechazados: %1 · Reenviar"},
    {"Send the %1 sale(s) the server refused again with the next upload?",
     "サーバーが拒否した販売%1件を、次のアップロードで再送信しますか？", "要在下次上传时重新发送服务器拒收的 %1 笔销售吗？",
     "Gửi lại %1 giao dịch bị máy chủ từ chối trong lần tải lên tới?",
     "¿Reenviar en la próxima subida las %1 ventas que rechazó el servidor?"},
    {"%1 sale(s) will be sent again with the next upload.", "販売%1件を次のアップロードで再送信します。",
     "%1 笔销售将在下次上传时重新发送。", "%1 giao dịch sẽ được gửi lại trong lần tải lên tới.",
     "%1 ventas se reenviarán en la próxima subida."},
};

}  // namespace AppTranslations::Data
