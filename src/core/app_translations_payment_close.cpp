#include "core/app_translations_data.h"

namespace AppTranslations::Data {

// The payment window's question before it closes with tenders that do not cover the amount.
const TranslationRow kPaymentCloseBatch[4] = {
    {"The payment is not complete. Closing it takes back the payments below.",
     "決済が完了していません。閉じると以下の決済を取り消します。", "支付尚未完成。关闭后将撤回以下付款。",
     "Thanh toán chưa hoàn tất. Đóng lại sẽ hoàn trả các khoản thanh toán dưới đây.",
     "El pago no está completo. Al cerrarlo se deshacen los pagos siguientes."},
    {"Card approval to be voided: %1 (approval no. %2)", "取り消すカード承認: %1 (承認番号 %2)",
     "将撤销的刷卡授权: %1 (授权号 %2)", "Hủy phê duyệt thẻ: %1 (số phê duyệt %2)",
     "Aprobación de tarjeta que se anulará: %1 (n.º de aprobación %2)"},
    {"Cash to hand back: %1", "返金する現金: %1", "需退还的现金: %1", "Tiền mặt trả lại: %1", "Efectivo a devolver: %1"},
    {"Close the payment?", "決済を閉じますか?", "要关闭支付吗?", "Đóng thanh toán?", "¿Cerrar el pago?"},
};

}  // namespace AppTranslations::Data
