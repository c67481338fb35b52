#include "core/app_translations_data.h"

namespace AppTranslations::Data {

// Refunds and payment recovery: interrupted card voids, tables that cannot be
// reopened, and the owner's questions on approvals, requests and voids left in
// doubt.
const TranslationRow kRefundBatch[54] = {
    {"There are %1 card voids whose result was not recorded. Check the card terminal's list of voids, then record "
     "what it shows under \"복구 필요\" at the top of the screen.",
     "結果が記録されていないカード取消が%1件あります。カード端末の取消履歴を確認し、画面上部の「복구 필요」でその結果を記録"
     "してください。",
     "有%1笔刷卡撤销的结果未被记录。请查看刷卡终端的撤销记录，然后在屏幕上方的“복구 필요”中记录结果。",
     "Có %1 lệnh hủy thẻ chưa được ghi lại kết quả. Vui lòng kiểm tra danh sách hủy của máy quẹt thẻ, rồi ghi lại kết "
     "quả tại \"복구 필요\" ở đầu màn hình.",
     "Hay %1 anulaciones de tarjeta cuyo resultado no se registró. Revise la lista de anulaciones del terminal de "
     "tarjetas y registre lo que muestra en \"복구 필요\" en la parte superior de la pantalla."},
    {"The result of the card void of approval %1 was not recorded. It is not voided again automatically, so that it "
     "is never voided twice. Check the void on the card terminal, then record what it shows under \"복구 필요\" at "
     "the top of the screen.",
     "承認番号%1のカード取消の結果が記録されていません。二重取消を防ぐため、自動では再度取り消しません。カード端末で取消"
     "履歴を確認し、画面上部の「복구 필요」でその結果を記録してください。",
     "批准号%1的刷卡撤销结果未被记录。为避免重复撤销，系统不会自动再次撤销。请在刷卡终端上确认撤销记录，然后在屏幕上方的"
     "“복구 필요”中记录结果。",
     "Kết quả hủy thẻ của mã phê duyệt %1 chưa được ghi lại. Để không hủy hai lần, hệ thống sẽ không tự động hủy lại. "
     "Vui lòng kiểm tra giao dịch hủy trên máy quẹt thẻ, rồi ghi lại kết quả tại \"복구 필요\" ở đầu màn hình.",
     "No se registró el resultado de la anulación de la aprobación %1. No se anula de nuevo automáticamente, para no "
     "anularla dos veces. Compruebe la anulación en el terminal de tarjetas y registre lo que muestra en \"복구 필요\" "
     "en la parte superior de la pantalla."},
    {"The sale of this approval is already stored. Refund it from the sales history.",
     "この承認の販売はすでに保存されています。販売履歴から返金してください。",
     "此批准的销售已保存。请在销售记录中退款。",
     "Giao dịch bán của lần phê duyệt này đã được lưu. Vui lòng hoàn tiền từ lịch sử bán hàng.",
     "La venta de esta aprobación ya está guardada. Reembólsela desde el historial de ventas."},
    {"A void of this approval was already sent, so its sale cannot be completed. Finish voiding it.",
     "この承認はすでにカード取消が送信されているため、販売を完了できません。承認の取消を完了してください。",
     "此批准已发送撤销，无法完成销售。请完成撤销批准。",
     "Lệnh hủy của lần phê duyệt này đã được gửi nên không thể hoàn tất giao dịch bán. Vui lòng hoàn tất việc hủy.",
     "Ya se envió una anulación de esta aprobación, por lo que su venta no puede completarse. Termine de anularla."},
    {"The card approval could not be voided; it stays on the recovery list.",
     "カード承認を取り消せませんでした。承認は復旧リストに残ります。",
     "无法撤销刷卡批准，该批准仍保留在恢复列表中。",
     "Không thể hủy phê duyệt thẻ; phê duyệt vẫn nằm trong danh sách khôi phục.",
     "No se pudo anular la aprobación de la tarjeta; sigue en la lista de recuperación."},
    {"Later", "後で", "稍后", "Để sau", "Más tarde"},
    {"Payment recovery failed.", "決済の復旧に失敗しました。", "付款恢复失败。", "Khôi phục thanh toán thất bại.",
     "La recuperación del pago falló."},
    {"The card approval was voided. No sale is stored for it.",
     "カード承認を取り消しました。この承認による販売は保存されません。",
     "刷卡批准已撤销。此批准不会保存任何销售。",
     "Đã hủy phê duyệt thẻ. Không có giao dịch bán nào được lưu cho phê duyệt này.",
     "Se anuló la aprobación de la tarjeta. No se guarda ninguna venta para ella."},
    {"Order ID %1", "注文ID %1", "订单ID %1", "Mã đơn %1", "ID de pedido %1"},
    {"Order no. %1", "注文番号 %1", "订单号 %1", "Số đơn %1", "Pedido n.º %1"},
    {"%1 / approval no. %2 / %3", "%1 / 承認番号 %2 / %3", "%1 / 批准号 %2 / %3", "%1 / mã phê duyệt %2 / %3",
     "%1 / aprobación n.º %2 / %3"},
    {"A card void was sent but its result was not recorded.\r\nCheck the card terminal's list of voids for this "
     "approval.",
     "カード取消を送信しましたが、結果が記録されていません。\r\nカード端末の取消履歴でこの承認を確認してください。",
     "已发送刷卡撤销，但结果未被记录。\r\n请在刷卡终端的撤销记录中查找此批准。",
     "Đã gửi lệnh hủy thẻ nhưng kết quả chưa được ghi lại.\r\nVui lòng kiểm tra phê duyệt này trong danh sách hủy "
     "của máy quẹt thẻ.",
     "Se envió una anulación de tarjeta, pero su resultado no se registró.\r\nBusque esta aprobación en la lista de "
     "anulaciones del terminal de tarjetas."},
    {"Card Void Check", "カード取消の確認", "刷卡撤销确认", "Kiểm tra hủy thẻ", "Comprobar anulación"},
    {"Voided", "取消済み", "已撤销", "Đã hủy", "Anulada"},
    {"Not Voided", "取消されていない", "未撤销", "Chưa hủy", "No anulada"},
    {"Card approved: %1 (approval no. %2) / payment amount %3", "カード承認 %1 (承認番号 %2) / 決済金額 %3",
     "刷卡批准 %1 (批准号 %2) / 付款金额 %3", "Phê duyệt thẻ %1 (mã phê duyệt %2) / số tiền thanh toán %3",
     "Tarjeta aprobada: %1 (aprobación n.º %2) / importe del pago %3"},
    {"The card approval was recorded but its sale was not stored.\r\nIf the rest was paid, complete the sale; if "
     "not, void the approval.",
     "カード承認は記録されましたが、販売の保存が完了していません。\r\n残りの金額を受け取った場合は販売を完了し、受け取って"
     "いない場合は承認を取り消してください。",
     "刷卡批准已记录，但销售未保存。\r\n如已收到其余款项，请完成销售；否则请撤销批准。",
     "Phê duyệt thẻ đã được ghi lại nhưng giao dịch bán chưa được lưu.\r\nNếu đã nhận phần còn lại, hãy hoàn tất "
     "giao dịch bán; nếu chưa, hãy hủy phê duyệt.",
     "La aprobación de la tarjeta se registró, pero su venta no se guardó.\r\nSi se pagó el resto, complete la "
     "venta; si no, anule la aprobación."},
    {"Payment Recovery", "決済の復旧", "付款恢复", "Khôi phục thanh toán", "Recuperación de pago"},
    {"Complete Sale", "販売を完了", "完成销售", "Hoàn tất bán", "Completar venta"},
    {"Void Approval", "承認を取消", "撤销批准", "Hủy phê duyệt", "Anular aprobación"},
    {"The payment was recovered. The order is stored as paid.",
     "決済を復旧しました。注文は支払済みとして保存されました。",
     "付款已恢复。订单已保存为已付款。",
     "Đã khôi phục thanh toán. Đơn hàng được lưu là đã thanh toán.",
     "Se recuperó el pago. El pedido se guardó como pagado."},
    {"This payment cannot be refunded: the table has a new order, so it cannot be opened again. Pay the new order or "
     "move it to another table first.",
     "このテーブルに新しい注文があるため再度開けず、この支払いは返金できません。先に新しい注文を会計するか、別のテーブルに"
     "移してください。",
     "该桌已有新订单，无法重新开启，因此不能退款此笔付款。请先结算新订单或将其移至其他桌。",
     "Không thể hoàn tiền khoản thanh toán này: bàn đã có đơn mới nên không thể mở lại. Vui lòng thanh toán đơn mới hoặc "
     "chuyển sang bàn khác trước.",
     "No se puede reembolsar este pago: la mesa tiene un pedido nuevo y no puede volver a abrirse. Cobre el pedido "
     "nuevo o páselo a otra mesa primero."},
    {"Order %1 of this table has a card payment whose sale was not completed. Settle it under \"복구 필요\" at the "
     "top of the screen first; until then the table cannot be paid, changed or moved.",
     "このテーブルの注文%1に、販売が完了していないカード決済があります。先に画面上部の「복구 필요」で処理してください。それまで"
     "このテーブルは会計・変更・移動できません。",
     "此桌的订单%1有一笔销售未完成的刷卡付款。请先在屏幕上方的“복구 필요”中处理；在此之前，此桌无法结账、修改或移动。",
     "Đơn %1 của bàn này có một khoản thanh toán thẻ chưa hoàn tất giao dịch bán. Vui lòng xử lý tại \"복구 필요\" ở đầu "
     "màn hình trước; đến lúc đó bàn không thể thanh toán, thay đổi hay chuyển.",
     "El pedido %1 de esta mesa tiene un pago con tarjeta cuya venta no se completó. Resuélvalo primero en \"복구 필요\" "
     "en la parte superior de la pantalla; hasta entonces la mesa no puede cobrarse, cambiarse ni moverse."},
    {"This payment has a card request whose result was not recorded. Check the card terminal's list of approvals, "
     "then record what it shows under \"복구 필요\" at the top of the screen first.",
     "この決済には結果が記録されていないカード承認要求があります。カード端末の承認履歴を確認し、先に画面上部の「복구 필요」で"
     "その結果を記録してください。",
     "此付款有一笔结果未被记录的刷卡请求。请查看刷卡终端的批准记录，然后先在屏幕上方的“복구 필요”中记录结果。",
     "Khoản thanh toán này có một yêu cầu thẻ chưa được ghi lại kết quả. Vui lòng kiểm tra danh sách phê duyệt của máy "
     "quẹt thẻ, rồi ghi lại kết quả tại \"복구 필요\" ở đầu màn hình trước.",
     "Este pago tiene una solicitud de tarjeta cuyo resultado no se registró. Revise la lista de aprobaciones del "
     "terminal de tarjetas y registre primero lo que muestra en \"복구 필요\" en la parte superior de la pantalla."},
    {"An older version recorded this payment without its card payments, so it cannot be settled here. Settle it on "
     "the card terminal and in the sales history by hand.",
     "この決済は以前のバージョンがカード決済の内容なしで記録したため、ここでは処理できません。カード端末と販売履歴で直接処理"
     "してください。",
     "此付款由旧版本在未记录刷卡明细的情况下保存，无法在此处理。请在刷卡终端和销售记录中手动处理。",
     "Phiên bản cũ đã ghi khoản thanh toán này mà không có các khoản thẻ, nên không thể xử lý tại đây. Vui lòng xử lý "
     "thủ công trên máy quẹt thẻ và trong lịch sử bán hàng.",
     "Una versión anterior registró este pago sin sus pagos con tarjeta, por lo que no puede resolverse aquí. "
     "Resuélvalo a mano en el terminal de tarjetas y en el historial de ventas."},
    {"The card void of approval %1 was not completed, so the approval is not recorded as voided.",
     "承認番号%1のカード取消が完了していないため、承認を取消済みとして記録しませんでした。",
     "批准号%1的刷卡撤销未完成，因此未将该批准记录为已撤销。",
     "Lệnh hủy thẻ của mã phê duyệt %1 chưa hoàn tất nên phê duyệt không được ghi là đã hủy.",
     "La anulación de la aprobación %1 no se completó, por lo que la aprobación no se registra como anulada."},
    {"The order's amount (%1) is not this payment's amount (%2): the order changed after the payment, so the sale "
     "cannot be completed. Void the approval and take the payment again.",
     "注文金額(%1)がこの決済の金額(%2)と異なります。決済後に注文が変更されたため、販売を完了できません。承認を取り消してから"
     "もう一度決済してください。",
     "订单金额(%1)与此付款的金额(%2)不同：付款后订单已更改，因此无法完成销售。请撤销批准后重新收款。",
     "Số tiền đơn hàng (%1) khác với số tiền của khoản thanh toán này (%2): đơn hàng đã thay đổi sau khi thanh toán nên "
     "không thể hoàn tất giao dịch bán. Vui lòng hủy phê duyệt rồi thanh toán lại.",
     "El importe del pedido (%1) no es el importe de este pago (%2): el pedido cambió después del pago, por lo que la "
     "venta no puede completarse. Anule la aprobación y cobre de nuevo."},
    {"Enter the approval number the card terminal shows.", "カード端末に表示された承認番号を入力してください。",
     "请输入刷卡终端上显示的批准号。", "Vui lòng nhập mã phê duyệt hiển thị trên máy quẹt thẻ.",
     "Introduzca el número de aprobación que muestra el terminal de tarjetas."},
    {"The card request could not be recorded, so it was not sent to the terminal.\r\n\r\n",
     "カード承認要求を記録できなかったため、端末に送信しませんでした。\r\n\r\n",
     "无法记录刷卡请求，因此未发送到终端。\r\n\r\n",
     "Không thể ghi lại yêu cầu thẻ nên yêu cầu không được gửi đến máy quẹt thẻ.\r\n\r\n",
     "No se pudo registrar la solicitud de tarjeta, por lo que no se envió al terminal.\r\n\r\n"},
    {"Card Approval Check", "カード承認の確認", "刷卡批准确认", "Kiểm tra phê duyệt thẻ", "Comprobar aprobación"},
    {"Approval No.", "承認番号", "批准号", "Mã phê duyệt", "N.º de aprobación"},
    {"Record", "記録", "记录", "Ghi lại", "Registrar"},
    {"The result of a card request of %1 was not recorded: the program stopped while the terminal worked.\r\nCheck "
     "the card terminal's list of approvals for this amount.",
     "%1のカード承認要求の結果が記録されていません。端末の処理中にプログラムが終了しました。\r\nカード端末の承認履歴でこの金額"
     "が承認されたか確認してください。",
     "%1的刷卡请求结果未被记录：终端处理时程序已退出。\r\n请在刷卡终端的批准记录中查找此金额。",
     "Kết quả của yêu cầu thẻ %1 chưa được ghi lại: chương trình đã dừng khi máy quẹt thẻ đang xử lý.\r\nVui lòng kiểm "
     "tra số tiền này trong danh sách phê duyệt của máy quẹt thẻ.",
     "No se registró el resultado de una solicitud de tarjeta de %1: el programa se detuvo mientras el terminal "
     "trabajaba.\r\nBusque este importe en la lista de aprobaciones del terminal de tarjetas."},
    {"Approved", "承認済み", "已批准", "Đã phê duyệt", "Aprobada"},
    {"Not Approved", "承認されていない", "未批准", "Chưa phê duyệt", "No aprobada"},
    {"Type the approval number of the %1 approval on the card terminal's list.",
     "カード端末の承認履歴にある%1の承認の承認番号を入力してください。",
     "请输入刷卡终端批准记录中%1那笔批准的批准号。",
     "Vui lòng nhập mã phê duyệt của lần phê duyệt %1 trong danh sách của máy quẹt thẻ.",
     "Escriba el número de aprobación de la aprobación de %1 de la lista del terminal de tarjetas."},
    {"The card request was recorded as not approved. Nothing was charged.",
     "カード承認要求を未承認として記録しました。請求された金額はありません。",
     "已将刷卡请求记录为未批准。未收取任何款项。",
     "Đã ghi yêu cầu thẻ là chưa phê duyệt. Không có khoản nào bị tính phí.",
     "La solicitud de tarjeta se registró como no aprobada. No se cobró nada."},
    {"Payment attempt %1 was not found.", "決済試行%1が見つかりません。", "找不到付款尝试%1。",
     "Không tìm thấy lần thanh toán %1.", "No se encontró el intento de pago %1."},
    {"Card void %1 was not found.", "カード取消%1が見つかりません。", "找不到刷卡撤销%1。", "Không tìm thấy lệnh hủy thẻ %1.",
     "No se encontró la anulación de tarjeta %1."},
    {"This payment was never approved: there is no approval to void or complete.",
     "この決済は承認されていないため、取り消す承認も完了する承認もありません。",
     "此付款从未获得批准：没有可撤销或完成的批准。",
     "Khoản thanh toán này chưa từng được phê duyệt: không có phê duyệt nào để hủy hoặc hoàn tất.",
     "Este pago nunca se aprobó: no hay ninguna aprobación que anular o completar."},
    {"The approval of this payment was voided: there is no sale to complete.",
     "この決済の承認は取り消されたため、完了する販売はありません。", "此付款的批准已撤销：没有可完成的销售。",
     "Phê duyệt của khoản thanh toán này đã bị hủy: không có giao dịch bán nào để hoàn tất.",
     "La aprobación de este pago se anuló: no hay ninguna venta que completar."},
    {"The sale of this payment is already completed: there is nothing to complete or record again.",
     "この決済の販売はすでに完了しています。再度完了または記録するものはありません。",
     "此付款的销售已完成：没有需要再次完成或记录的内容。",
     "Giao dịch bán của khoản thanh toán này đã hoàn tất: không có gì để hoàn tất hoặc ghi lại lần nữa.",
     "La venta de este pago ya está completada: no hay nada que completar ni registrar de nuevo."},
    {"The sale of this payment is already refunded, so it cannot be completed.",
     "この決済の販売はすでに返金されているため、完了できません。", "此付款的销售已退款，因此无法完成。",
     "Giao dịch bán của khoản thanh toán này đã được hoàn tiền nên không thể hoàn tất.",
     "La venta de este pago ya se reembolsó, por lo que no puede completarse."},
    {"The record of this payment (%1) is unknown, so it cannot be settled here.",
     "この決済の記録(%1)が不明なため、ここでは処理できません。", "此付款的记录(%1)未知，因此无法在此处理。",
     "Không xác định được bản ghi của khoản thanh toán này (%1) nên không thể xử lý tại đây.",
     "El registro de este pago (%1) es desconocido, por lo que no puede resolverse aquí."},
    {"This payment has no card request whose result is to be recorded.",
     "この決済には結果を記録するカード承認要求がありません。", "此付款没有需要记录结果的刷卡请求。",
     "Khoản thanh toán này không có yêu cầu thẻ nào cần ghi lại kết quả.",
     "Este pago no tiene ninguna solicitud de tarjeta cuyo resultado deba registrarse."},
    {"The card void of approval %1 is already settled: there is nothing to record again.",
     "承認番号%1のカード取消はすでに処理済みです。再度記録するものはありません。",
     "批准号%1的刷卡撤销已处理：没有需要再次记录的内容。",
     "Lệnh hủy thẻ của mã phê duyệt %1 đã được xử lý: không có gì để ghi lại lần nữa.",
     "La anulación de la aprobación %1 ya está resuelta: no hay nada que registrar de nuevo."},
    {"This card void is not of the chosen order (it is of %1). Nothing was changed.",
     "このカード取消は選択した注文のものではありません(%1の取消です)。何も変更していません。",
     "此刷卡撤销不属于所选订单(属于%1)。未做任何更改。",
     "Lệnh hủy thẻ này không thuộc đơn đã chọn (thuộc %1). Không có gì được thay đổi.",
     "Esta anulación de tarjeta no es del pedido elegido (es de %1). No se cambió nada."},
    {"This order has no refund to finish.", "この注文には完了すべき返金がありません。", "此订单没有需要完成的退款。",
     "Đơn hàng này không có khoản hoàn tiền nào cần hoàn tất.", "Este pedido no tiene ningún reembolso que terminar."},
    {"A card approval left could not be voided, so the refund is not finished; it stays on the recovery list.",
     "残りのカード承認を取り消せなかったため、返金は完了していません。返金は復旧リストに残ります。",
     "无法撤销剩余的刷卡批准，因此退款未完成；该退款仍保留在恢复列表中。",
     "Không thể hủy phê duyệt thẻ còn lại nên việc hoàn tiền chưa hoàn tất; khoản hoàn tiền vẫn nằm trong danh sách khôi "
     "phục.",
     "No se pudo anular una aprobación de tarjeta restante, por lo que el reembolso no se terminó; sigue en la lista de "
     "recuperación."},
    {"%1 / %2 / %4 of %3 card approvals voided", "%1 / %2 / カード承認%3件中%4件取消済み", "%1 / %2 / 刷卡批准%3笔中已撤销%4笔",
     "%1 / %2 / đã hủy %4 trên %3 phê duyệt thẻ", "%1 / %2 / %4 de %3 aprobaciones de tarjeta anuladas"},
    {"There are %1 refunds that were not finished: some of their card approvals are voided already. Finish them "
     "under \"복구 필요\" at the top of the screen.",
     "完了していない返金が%1件あります。カード承認の一部はすでに取り消されています。画面上部の「복구 필요」で返金を完了して"
     "ください。",
     "有%1笔退款未完成：其部分刷卡批准已撤销。请在屏幕上方的“복구 필요”中完成退款。",
     "Có %1 khoản hoàn tiền chưa hoàn tất: một số phê duyệt thẻ của chúng đã bị hủy. Vui lòng hoàn tất tại \"복구 필요\" "
     "ở đầu màn hình.",
     "Hay %1 reembolsos que no se terminaron: algunas de sus aprobaciones de tarjeta ya están anuladas. Termínelos en "
     "\"복구 필요\" en la parte superior de la pantalla."},
    {"Every card approval of this order is voided, but the refund was not stored.\r\nStore the refund? Nothing is "
     "sent to the card terminal.",
     "この注文のカード承認はすべて取り消されましたが、返金が保存されていません。\r\n返金を保存しますか？カード端末には何も"
     "送信しません。",
     "此订单的刷卡批准已全部撤销，但退款未保存。\r\n要保存退款吗？不会向刷卡终端发送任何内容。",
     "Tất cả phê duyệt thẻ của đơn hàng này đã bị hủy nhưng việc hoàn tiền chưa được lưu.\r\nLưu khoản hoàn tiền? "
     "Không gửi gì đến máy quẹt thẻ.",
     "Todas las aprobaciones de tarjeta de este pedido están anuladas, pero el reembolso no se guardó.\r\n¿Guardar el "
     "reembolso? No se envía nada al terminal de tarjetas."},
    {"The refund of this order stopped before it was finished. The card approvals voided already are not voided "
     "again.\r\nVoid the card approvals left and finish the refund?",
     "この注文の返金は完了する前に中断されました。すでに取り消されたカード承認は再度取り消しません。\r\n残りのカード承認を"
     "取り消して返金を完了しますか？",
     "此订单的退款在完成前中断了。已撤销的刷卡批准不会再次撤销。\r\n要撤销剩余的刷卡批准并完成退款吗？",
     "Việc hoàn tiền của đơn hàng này đã dừng trước khi hoàn tất. Các phê duyệt thẻ đã hủy sẽ không bị hủy lại.\r\nHủy "
     "các phê duyệt thẻ còn lại và hoàn tất việc hoàn tiền?",
     "El reembolso de este pedido se detuvo antes de terminarse. Las aprobaciones de tarjeta ya anuladas no se anulan "
     "de nuevo.\r\n¿Anular las aprobaciones de tarjeta restantes y terminar el reembolso?"},
    {"Finish Refund", "返金を完了", "完成退款", "Hoàn tất hoàn tiền", "Terminar reembolso"},
};

}  // namespace AppTranslations::Data
