#include "core/app_translations_data.h"

namespace AppTranslations::Data {

// Program updates: the update badge, the manual check and the start-up gate.
const TranslationRow kUpdateBatch[26] = {
    {"Failed to check for updates.", "アップデートの確認に失敗しました。", "检查更新失败。", "Kiểm tra cập nhật thất bại.",
     "No se pudo comprobar si hay actualizaciones."},
    {"No update release is currently assigned by the server.", "現在サーバーから割り当てられたアップデートはありません。",
     "服务器当前未分配任何更新版本。", "Máy chủ hiện không chỉ định bản cập nhật nào.",
     "El servidor no tiene asignada ninguna actualización en este momento."},
    {"The server-assigned POS release %s will be installed manually.\r\nCurrent version: %s\r\n\r\nDownload it now? Sales "
     "can continue during the download.",
     "サーバー指定のPOSリリース %s を手動でインストールします。\r\n現在のバージョン: %s\r\n\r\n今すぐダウンロードしますか？"
     "ダウンロード中も販売を続けられます。",
     "将手动安装服务器指定的 POS 版本 %s。\r\n当前版本：%s\r\n\r\n现在下载吗？下载期间可以继续销售。",
     "Bản phát hành POS %s do máy chủ chỉ định sẽ được cài đặt thủ công.\r\nPhiên bản hiện tại: %s\r\n\r\nTải xuống ngay? "
     "Vẫn có thể bán hàng trong khi tải.",
     "La versión de POS %s asignada por el servidor se instalará manualmente.\r\nVersión actual: %s\r\n\r\n¿Descargarla "
     "ahora? Las ventas pueden continuar durante la descarga."},
    {"A new POS version %s is available.\r\nCurrent version: %s\r\n\r\nDownload it now? Sales can continue during the "
     "download.",
     "新しいPOSバージョン %s が利用可能です。\r\n現在のバージョン: %s\r\n\r\n今すぐダウンロードしますか？ダウンロード中も販売を続けられます。",
     "有新的 POS 版本 %s 可用。\r\n当前版本：%s\r\n\r\n现在下载吗？下载期间可以继续销售。",
     "Đã có phiên bản POS mới %s.\r\nPhiên bản hiện tại: %s\r\n\r\nTải xuống ngay? Vẫn có thể bán hàng trong khi tải.",
     "Hay una nueva versión de POS %s disponible.\r\nVersión actual: %s\r\n\r\n¿Descargarla ahora? Las ventas pueden "
     "continuar durante la descarga."},
    {"[Force reinstall of the same version]", "[同じバージョンを強制再インストール]", "[强制重新安装相同版本]",
     "[Buộc cài lại cùng phiên bản]", "[Reinstalación forzada de la misma versión]"},
    {"[Force rollback to an older version]", "[古いバージョンへ強制ロールバック]", "[强制回滚到旧版本]",
     "[Buộc quay về phiên bản cũ hơn]", "[Reversión forzada a una versión anterior]"},
    {"Release ID: %s", "リリースID: %s", "版本 ID：%s", "Mã phát hành: %s", "ID de versión: %s"},
    {"Another update download is in progress or being completed.", "別のアップデートのダウンロードが進行中または完了処理中です。",
     "另一个更新下载正在进行或正在完成。", "Một bản tải cập nhật khác đang chạy hoặc đang hoàn tất.",
     "Otra descarga de actualización está en curso o finalizándose."},
    {"Update available", "アップデートあり", "有可用更新", "Có bản cập nhật", "Nueva versión"},
    {"Downloading", "ダウンロード中", "正在下载", "Đang tải xuống", "Descargando"},
    {"Ready to install", "インストール準備完了", "可以安装", "Sẵn sàng cài đặt", "Listo para instalar"},
    {"Update failed · Retry", "更新失敗 · 再試行", "更新失败 · 重试", "Cập nhật lỗi · Thử lại", "Error · Reintentar"},
    {"Download update version %s?\r\nSales can continue during the download.",
     "アップデート バージョン %s をダウンロードしますか？\r\nダウンロード中も販売を続けられます。",
     "要下载更新版本 %s 吗？\r\n下载期间可以继续销售。", "Tải xuống bản cập nhật phiên bản %s?\r\nVẫn có thể bán hàng trong khi tải.",
     "¿Descargar la versión de actualización %s?\r\nLas ventas pueden continuar durante la descarga."},
    {"An update check is already running.", "アップデートの確認はすでに実行中です。", "已经在检查更新。",
     "Đang kiểm tra cập nhật rồi.", "Ya se está comprobando si hay actualizaciones."},
    {"Preparing your POS", "POSを準備しています", "正在准备 POS", "Đang chuẩn bị POS", "Preparando su POS"},
    {"Checking for updates...", "アップデートを確認しています...", "正在检查更新...", "Đang kiểm tra cập nhật...",
     "Buscando actualizaciones..."},
    {"Checking whether a required update is available.", "必須アップデートがあるか確認しています。", "正在检查是否有必需的更新。",
     "Đang kiểm tra xem có bản cập nhật bắt buộc không.", "Comprobando si hay una actualización obligatoria."},
    {"Downloading version %s... %d%%", "バージョン %s をダウンロード中... %d%%", "正在下载版本 %s... %d%%",
     "Đang tải phiên bản %s... %d%%", "Descargando la versión %s... %d%%"},
    {"Downloading version %s...", "バージョン %s をダウンロード中...", "正在下载版本 %s...", "Đang tải phiên bản %s...",
     "Descargando la versión %s..."},
    {"Installing the update", "アップデートをインストールします", "正在安装更新", "Đang cài đặt bản cập nhật",
     "Instalando la actualización"},
    {"Starting the installer...", "インストーラーを起動しています...", "正在启动安装程序...", "Đang khởi động trình cài đặt...",
     "Iniciando el instalador..."},
    {"The POS will close automatically in a moment.", "POSはまもなく自動的に終了します。", "POS 将很快自动关闭。",
     "POS sẽ tự động đóng trong giây lát.", "El POS se cerrará automáticamente en un momento."},
    {"Applying a required update", "必須アップデートを適用しています", "正在应用必需的更新", "Đang áp dụng bản cập nhật bắt buộc",
     "Aplicando una actualización obligatoria"},
    {"Retrying the download...", "ダウンロードを再試行しています...", "正在重试下载...", "Đang thử tải lại...",
     "Reintentando la descarga..."},
    {"Checking the network connection and trying once more.", "ネットワーク接続を確認して、もう一度試します。",
     "正在检查网络连接并再试一次。", "Đang kiểm tra kết nối mạng và thử lại một lần nữa.",
     "Comprobando la conexión de red e intentándolo una vez más."},
    {"The installer will start automatically when the download finishes.",
     "ダウンロードが完了するとインストーラーが自動的に起動します。", "下载完成后安装程序将自动启动。",
     "Trình cài đặt sẽ tự khởi động khi tải xong.", "El instalador se iniciará automáticamente al terminar la descarga."},
};

}  // namespace AppTranslations::Data
