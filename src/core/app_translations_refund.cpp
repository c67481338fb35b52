#include "core/app_translations_data.h"

namespace AppTranslations::Data {

// Refunds: interrupted card voids and tables that cannot be reopened.
const TranslationRow kRefundBatch[2] = {
    {"The result of the card void of approval %1 was not recorded. It is not voided again automatically, so that it "
     "is never voided twice. Check the void on the card terminal.",
     "承認番号%1のカード取消の結果が記録されていません。二重取消を防ぐため、自動では再度取り消しません。カード端末で取消"
     "履歴を確認してください。",
     "批准号%1的刷卡撤销结果未被记录。为避免重复撤销，系统不会自动再次撤销。请在刷卡终端上确认撤销记录。",
     "Kết quả hủy thẻ của mã phê duyệt %1 chưa được ghi lại. Để không hủy hai lần, hệ thống sẽ không tự động hủy lại. "
     "Vui lòng kiểm tra giao dịch hủy trên máy quẹt thẻ.",
     "No se registró el resultado de la anulación de la aprobación %1. No se anula de nuevo automáticamente, para no "
     "anularla dos veces. Compruebe la anulación en el terminal de tarjetas."},
    {"This payment cannot be refunded: the table has a new order, so it cannot be opened again. Pay the new order or "
     "move it to another table first.",
     "このテーブルに新しい注文があるため再度開けず、この支払いは返金できません。先に新しい注文を会計するか、別のテーブルに"
     "移してください。",
     "该桌已有新订单，无法重新开启，因此不能退款此笔付款。请先结算新订单或将其移至其他桌。",
     "Không thể hoàn tiền khoản thanh toán này: bàn đã có đơn mới nên không thể mở lại. Vui lòng thanh toán đơn mới hoặc "
     "chuyển sang bàn khác trước.",
     "No se puede reembolsar este pago: la mesa tiene un pedido nuevo y no puede volver a abrirse. Cobre el pedido "
     "nuevo o páselo a otra mesa primero."},
};

}  // namespace AppTranslations::Data
