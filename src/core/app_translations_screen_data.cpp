#include "core/app_translations_data.h"

namespace AppTranslations::Data {

// English, Japanese, Simplified Chinese, Vietnamese, Spanish.
const TranslationRow kScreenLanguageBatch[kScreenLanguageBatchSize] = {
    // Message box buttons.
    {"Yes", "はい", "是", "Có", "Sí"},
    {"No", "いいえ", "否", "Không", "No"},
    // Side menu.
    {"AI Assistant", "AIアシスタント", "AI助手", "Trợ lý AI", "Asistente IA"},
    {"Ask questions about sales and POS in natural language", "売上やPOSの使い方を自然な言葉で質問",
     "用自然语言询问销售和POS用法", "Hỏi về doanh thu và POS bằng lời tự nhiên", "Pregunte sobre ventas y el POS"},
    {"Web Admin", "Web管理", "网页管理", "Quản trị web", "Admin web"},
    {"Force update", "強制アップデート", "强制更新", "Cập nhật bắt buộc", "Forzar actualización"},
    // Order status chips and channels of the orders screen.
    {"Unlinked", "未連携", "未关联", "Chưa liên kết", "Sin vincular"},
    {"Pending", "受付待ち", "待接单", "Chờ xác nhận", "Pendiente"},
    {"Confirmed", "確定", "已确认", "Đã xác nhận", "Confirmado"},
    {"Cooking", "調理中", "制作中", "Đang nấu", "En cocina"},
    {"Ready", "調理完了", "已备好", "Đã xong", "Listo"},
    {"Served", "提供済み", "已上菜", "Đã phục vụ", "Servido"},
    {"Picked Up", "受取済み", "已取餐", "Đã lấy", "Recogido"},
    {"Delivering", "配達中", "配送中", "Đang giao", "En reparto"},
    {"Dispatched", "配車済み", "已派单", "Đã điều xe", "Despachado"},
    {"Delivered", "配達完了", "已送达", "Đã giao", "Entregado"},
    {"Paid", "支払済み", "已支付", "Đã thanh toán", "Pagado"},
    {"Cancelled", "キャンセル", "已取消", "Đã hủy", "Cancelado"},
    {"Kiosk", "キオスク", "自助点餐机", "Kiosk", "Quiosco"},
    {"QR Order", "QR注文", "扫码点餐", "Đơn QR", "Pedido QR"},
    {"Online", "オンライン", "线上", "Trực tuyến", "En línea"},
    {"Takeout", "テイクアウト", "外带", "Mang về", "Para llevar"},
    // The orders screen's next-step button.
    {"Confirm Order", "注文確定", "确认订单", "Xác nhận đơn", "Confirmar pedido"},
    {"Start Cooking", "調理開始", "开始制作", "Bắt đầu nấu", "Empezar a cocinar"},
    {"Finish Cooking", "調理完了", "制作完成", "Nấu xong", "Terminar cocina"},
    {"Pickup Complete", "受取完了", "取餐完成", "Đã lấy hàng", "Recogida completada"},
    {"Dispatch", "配車登録", "派单", "Điều xe", "Despachar"},
    {"Serve Complete", "提供完了", "上菜完成", "Phục vụ xong", "Servicio completado"},
    {"Delivery Complete", "配達完了", "配送完成", "Giao xong", "Entrega completada"},
    // Table cards.
    {" +%d more", " 他%d件", " 等%d项", " +%d món", " +%d más"},
};

}  // namespace AppTranslations::Data
