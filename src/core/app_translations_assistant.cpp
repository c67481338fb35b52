#include "core/app_translations_data.h"

namespace AppTranslations::Data {

// The assistant's chat screen: input, fixed bubbles, categories and quick questions,
// and the line below an answer given without the AI.
const TranslationRow kAssistantChatBatch[22] = {
    {"Send", "送信", "发送", "Gửi", "Enviar"},
    {"Ask about your store...", "お店について質問してください...", "请询问门店相关信息...", "Hỏi về cửa hàng của bạn...",
     "Pregunte sobre su tienda..."},
    {"Preparing your answer...", "回答を準備しています...", "正在准备回答...", "Đang chuẩn bị câu trả lời...",
     "Preparando su respuesta..."},
    {"Could not generate an answer.", "回答を生成できませんでした。", "无法生成回答。", "Không thể tạo câu trả lời.",
     "No se pudo generar una respuesta."},
    {"Hello! How can I help?\r\nChoose a quick question below or ask about your store.",
     "こんにちは！何をお手伝いしましょうか？\r\n下のクイック質問を選ぶか、お店について質問してください。",
     "您好！有什么可以帮您？\r\n请选择下方的快捷问题，或询问门店相关信息。",
     "Xin chào! Tôi có thể giúp gì?\r\nHãy chọn câu hỏi nhanh bên dưới hoặc hỏi về cửa hàng của bạn.",
     "¡Hola! ¿En qué puedo ayudarle?\r\nElija una pregunta rápida abajo o pregunte sobre su tienda."},
    {"Operations", "運営", "运营", "Vận hành", "Operación"},
    {"Today's Sales", "今日の売上", "今日销售", "Doanh thu hôm nay", "Ventas de hoy"},
    {"Yesterday's Sales", "昨日の売上", "昨日销售", "Doanh thu hôm qua", "Ventas de ayer"},
    {"This Week", "今週", "本周", "Tuần này", "Esta semana"},
    {"Top 5 Menus", "人気メニューTOP 5", "热门菜品 TOP 5", "Top 5 món", "Top 5 del menú"},
    {"Menu Ideas", "新メニュー提案", "新菜品建议", "Gợi ý món mới", "Ideas de menú"},
    {"Sold-out/Hidden", "品切れ・非表示", "售罄/隐藏", "Hết hàng/Ẩn", "Agotado/Oculto"},
    {"Payment Mix", "決済手段の比率", "支付方式占比", "Tỷ lệ thanh toán", "Medios de pago"},
    {"Recovery Needed", "要復旧の決済", "需恢复的支付", "Cần khôi phục", "Requiere recuperación"},
    {"Recent Orders", "最近の注文", "最近订单", "Đơn gần đây", "Pedidos recientes"},
    {"Hourly Sales", "時間帯別売上", "分时段销售", "Doanh thu theo giờ", "Ventas por hora"},
    {"Order Types", "注文タイプ比率", "订单类型占比", "Loại đơn hàng", "Tipos de pedido"},
    {"Shifts", "勤務シフト", "班次", "Ca làm việc", "Turnos"},
    {"Cash Drawer", "現金ドロワー", "现金抽屉", "Két tiền mặt", "Caja de efectivo"},
    {"Daily Closing", "日次締め", "日结", "Chốt ngày", "Cierre diario"},
    {"Today Briefing", "今日の運営ブリーフィング", "今日运营简报", "Tóm tắt hôm nay", "Resumen de hoy"},
    {"※ The AI service could not be reached, so the store data is shown as it is.",
     "※ AIサービスに接続できなかったため、店舗データの照会結果をそのまま表示しています。",
     "※ 无法连接 AI 服务，因此直接显示门店数据的查询结果。",
     "※ Không thể kết nối dịch vụ AI nên kết quả tra cứu dữ liệu cửa hàng được hiển thị nguyên trạng.",
     "※ No se pudo conectar con el servicio de IA; se muestran los datos de la tienda tal como están."},
};

}  // namespace AppTranslations::Data
