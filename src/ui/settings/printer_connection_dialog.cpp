/*
 * Edits one printer connection in a modal dialog of three side-by-side cards: serial port, TCP/IP
 * and installed print queue. Execute creates the dialog, runs PrepareDialog, hands the dialog to
 * the test hook or the modal loop, and on confirmation reads the result with ReadConfig. The radio
 * buttons sit in different cards, so HandleRadioClick keeps one checked and
 * UpdateConnectionHighlight enables only that card's inputs. Each test button builds a page with
 * BuildTestPrint and sends it through TAppPrinterManager over its card's connection, and
 * ParseTcpPort judges the TCP port both for OK and for the test.
 */
#include "ui/settings/printer_connection_dialog.h"

#include "core/app_clock.h"
#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/app_log.h"
#include "core/app_text.h"
#include "printing/app_esc_pos_builder.h"
#include "printing/app_printer_manager.h"
#include "ui/kit/app_base_button.h"
#include "ui/kit/app_layout.h"
#include "ui/kit/app_round_panel.h"
#include "ui/kit/app_ui_utils.h"
#include "ui/kit/vcl_compat.h"
#include "ui/settings/settings_common.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>

using AppText::SameText;
using AppText::Trim;

namespace {

// A function-local static, created on first use and empty until a test sets it; while empty,
// Execute runs the real modal loop.
TfrmPrinterConnectionDialog::ExecuteHook& Hook() {
  static TfrmPrinterConnectionDialog::ExecuteHook hook;
  return hook;
}

// Selects `text` in the list, appending it first when it is missing.
void SelectOrAppend(QComboBox* list, const QString& text) {
  // A saved value absent from the list is added as a new item at the end and selected, so it
  // survives even when that device is not currently found.
  int index = list->findText(text, Qt::MatchExactly);
  if (index < 0) {
    list->addItem(text);
    index = list->count() - 1;
  }
  list->setCurrentIndex(index);
}

// Unlike SelectOrAppend it never adds: a missing text selects the first item, and an empty list is
// left without a selection.
void SelectOrFirst(QComboBox* list, const QString& text) {
  const int index = list->findText(text, Qt::MatchExactly);
  if (index >= 0)
    list->setCurrentIndex(index);
  else if (list->count() > 0)
    list->setCurrentIndex(0);
}

QString TextPrinterLabel() { return LocalText(QStringLiteral("프린터"), QStringLiteral("Printer")); }
QString TextPortLabel() { return LocalText(QStringLiteral("포트"), QStringLiteral("Port")); }
QString TextTcpPortRange() {
  return LocalText(QStringLiteral("포트번호는 1에서 65535 사이의 숫자로 입력해 주세요."),
                   QStringLiteral("Please enter a port number from 1 to 65535."));
}

// Item-data role that marks the Windows printer list's placeholder entry; SelectedPrinterName
// checks it.
constexpr int kPlaceholderRole = Qt::UserRole + 1;

}  // namespace

namespace PrinterConnection {

// Checks length and digits before toInt, so a long digit string cannot overflow and signs or inner
// spaces are refused: "9100" gives 9100, while "0", "70000", "+80" and "91 00" all give 0.
int ParseTcpPort(const QString& text) {
  const QString t = Trim(text);
  if (t.isEmpty() || t.size() > 5) return 0;
  for (QChar c : t)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return 0;
  const int port = t.toInt();
  return port >= 1 && port <= 65535 ? port : 0;
}

}  // namespace PrinterConnection

void TfrmPrinterConnectionDialog::SetExecuteHookForTesting(ExecuteHook hook) { Hook() = std::move(hook); }

bool TfrmPrinterConnectionDialog::Execute(QWidget* owner, TPrinterConnectionConfig& config, const QString& caption) {
  // The dialog is deleted on both exit paths below; a throw from preparing, the hook or the modal
  // loop is rethrown only after the delete.
  auto* dialog = new TfrmPrinterConnectionDialog(owner);
  dialog->setWindowTitle(AppText::IsBlank(caption)
                             ? LocalText(QStringLiteral("프린터 연결 설정"), QStringLiteral("Printer Connection Settings"))
                             : caption);
  bool confirmed = false;
  try {
    dialog->PrepareDialog(config);
    // The hook's return value stands in for exec()'s Accepted result, and the config is read back
    // only in that case.
    if (Hook())
      confirmed = Hook()(*dialog);
    else
      confirmed = dialog->exec() == QDialog::Accepted;
    if (confirmed) config = dialog->ReadConfig();
  } catch (...) {
    delete dialog;
    throw;
  }
  delete dialog;
  return confirmed;
}

TfrmPrinterConnectionDialog::TfrmPrinterConnectionDialog(QWidget* owner) : QDialog(owner) {
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setModal(true);
  resize(800, 340);
  pnlCards_ = new QWidget(this);
  auto makeCard = [this]() {
    auto* card = new TAppRoundPanel(pnlCards_);
    card->SetColor(QColor(0xFFFFFF));
    return card;
  };
  pnlComSettings_ = makeCard();
  pnlTcpSettings_ = makeCard();
  pnlWindowsSettings_ = makeCard();
  rbCom_ = new QRadioButton(pnlComSettings_);
  rbTcp_ = new QRadioButton(pnlTcpSettings_);
  rbWindowsPrinter_ = new QRadioButton(pnlWindowsSettings_);
  // The three buttons sit in different cards: exclusivity is kept by hand.
  for (QRadioButton* rb : {rbCom_, rbTcp_, rbWindowsPrinter_}) {
    rb->setAutoExclusive(false);
    rb->setFont(AppFonts::UiFont(10, true));
    // Connected to clicked, which setChecked never emits, so LoadConfig's checks don't run
    // HandleRadioClick and SelectCard calls it itself.
    connect(rb, &QRadioButton::clicked, this, [this, rb](bool) { HandleRadioClick(rb); });
  }
  lblComPort_ = SettingsStyle::MakeLabel(pnlComSettings_, 9, false, SettingsStyle::kTextColor);
  cbComPort_ = new QComboBox(pnlComSettings_);
  lblBaudRate_ = SettingsStyle::MakeLabel(pnlComSettings_, 9, false, SettingsStyle::kTextColor);
  cbBaudRate_ = new QComboBox(pnlComSettings_);
  lblIpAddress_ = SettingsStyle::MakeLabel(pnlTcpSettings_, 9, false, SettingsStyle::kTextColor);
  edtIpAddress_ = SettingsStyle::MakeEdit(pnlTcpSettings_, 10);
  // The same defaults LoadConfig writes before it applies a config.
  edtIpAddress_->setText(QStringLiteral("192.168.0.100"));
  lblTcpPort_ = SettingsStyle::MakeLabel(pnlTcpSettings_, 9, false, SettingsStyle::kTextColor);
  edtTcpPort_ = SettingsStyle::MakeEdit(pnlTcpSettings_, 10);
  edtTcpPort_->setText(QStringLiteral("9100"));
  lblWindowsPrinter_ = SettingsStyle::MakeLabel(pnlWindowsSettings_, 9, false, SettingsStyle::kTextColor);
  cbWindowsPrinter_ = new QComboBox(pnlWindowsSettings_);
  for (QComboBox* list : {cbComPort_, cbBaudRate_, cbWindowsPrinter_}) list->setFont(AppFonts::UiFont(10));
  btnTestPrintCom_ = new TAppBaseButton(pnlComSettings_);
  btnTestPrintTcp_ = new TAppBaseButton(pnlTcpSettings_);
  btnTestPrintWindows_ = new TAppBaseButton(pnlWindowsSettings_);
  // Each test button prints through its own card's inputs, whichever radio button is checked.
  connect(btnTestPrintCom_, &TAppBaseButton::OnClick, this, [this](QWidget*) { TestPrint(Card::Com); });
  connect(btnTestPrintTcp_, &TAppBaseButton::OnClick, this, [this](QWidget*) { TestPrint(Card::Tcp); });
  connect(btnTestPrintWindows_, &TAppBaseButton::OnClick, this, [this](QWidget*) { TestPrint(Card::Windows); });
  pnlFooter_ = new QWidget(this);
  btnCancel_ = new TAppBaseButton(pnlFooter_);
  btnOk_ = new TAppBaseButton(pnlFooter_);
  // Cancel rejects at once; OK goes through ConfirmOk's checks first.
  connect(btnCancel_, &TAppBaseButton::OnClick, this, [this](QWidget*) { reject(); });
  connect(btnOk_, &TAppBaseButton::OnClick, this, [this](QWidget*) { ConfirmOk(); });
}

void TfrmPrinterConnectionDialog::PrepareDialog(const TPrinterConnectionConfig& config) {
  ApplyStyleAndTexts();
  // The lists are filled before LoadConfig, which selects within them and appends saved values
  // they lack; the highlight follows the radio states it sets, and layout comes last.
  LoadComPorts();
  LoadBaudRates();
  LoadWindowsPrinters();
  LoadConfig(config);
  UpdateConnectionHighlight();
  LayoutDialog();
}

void TfrmPrinterConnectionDialog::ApplyStyleAndTexts() {
  SetPanelColor(this, QColor(0xFFFFFF));
  SetPanelColor(pnlCards_, QColor(0xFFFFFF));
  SetPanelColor(pnlFooter_, QColor(0xFFFFFF));
  for (TAppRoundPanel* card : {pnlComSettings_, pnlTcpSettings_, pnlWindowsSettings_}) card->SetCornerRadius(16);
  // Every button but OK gets the neutral role and secondary text color; OK alone is primary.
  for (TAppBaseButton* button : {btnTestPrintCom_, btnTestPrintTcp_, btnTestPrintWindows_, btnCancel_}) {
    SettingsStyle::ApplyRole(button, TSettingsRole::Neutral);
    button->SetTextColor(SettingsStyle::kSecondaryText);
  }
  SettingsStyle::ApplyRole(btnOk_, TSettingsRole::Primary);
  for (TAppBaseButton* button : {btnTestPrintCom_, btnTestPrintTcp_, btnTestPrintWindows_, btnCancel_, btnOk_}) {
    button->setFont(AppFonts::UiFont(10, true));
    button->setCursor(Qt::PointingHandCursor);
  }
  rbCom_->setText(LocalText(QStringLiteral("COM (시리얼) 사용"), QStringLiteral("Use COM (Serial)")));
  lblComPort_->setText(LocalText(QStringLiteral("COM 포트"), QStringLiteral("COM Port")));
  lblBaudRate_->setText(QStringLiteral("Baud Rate"));
  rbTcp_->setText(LocalText(QStringLiteral("TCP/IP 사용"), QStringLiteral("Use TCP/IP")));
  lblIpAddress_->setText(QStringLiteral("IP Address"));
  lblTcpPort_->setText(LocalText(QStringLiteral("포트번호"), QStringLiteral("Port Number")));
  rbWindowsPrinter_->setText(LocalText(QStringLiteral("윈도우즈 프린터 사용"), QStringLiteral("Use Windows Printer")));
  lblWindowsPrinter_->setText(TextPrinterLabel());
  const QString test = LocalText(QStringLiteral("인쇄 테스트"), QStringLiteral("Test Print"));
  for (TAppBaseButton* button : {btnTestPrintCom_, btnTestPrintTcp_, btnTestPrintWindows_}) button->SetCaption(test);
  btnCancel_->SetCaption(AppLocale::TextCancel());
  btnOk_->SetCaption(LocalText(QStringLiteral("확인"), QStringLiteral("OK")));
}

void TfrmPrinterConnectionDialog::LoadComPorts() {
  cbComPort_->clear();
  for (const QString& name : TAppPrinterManager::SerialPortNames()) cbComPort_->addItem(name);
  // With no serial port found the list still offers the fallback name, so the COM card never
  // starts empty.
  if (cbComPort_->count() == 0) cbComPort_->addItem(PrinterConnection::kFallbackSerialPort);
}

void TfrmPrinterConnectionDialog::LoadBaudRates() {
  cbBaudRate_->clear();
  // A fixed set of rates; a different saved rate is appended by LoadConfig.
  for (const char* rate : {"9600", "19200", "38400", "57600", "115200"}) cbBaudRate_->addItem(QString::fromLatin1(rate));
}

void TfrmPrinterConnectionDialog::LoadWindowsPrinters() {
  cbWindowsPrinter_->clear();
  // Stays default-constructed when the query throws; the error is only logged, so the dialog still
  // opens and shows the placeholder below.
  RawSpooler::TQueueList queues;
  try {
    queues = TAppPrinterManager::InstalledPrinters();
  } catch (const std::exception& e) {
    AppLog::WriteLog(QStringLiteral("PrinterDialog: printer list unavailable: ") + ExceptionMessage(e));
  }
  for (const QString& name : queues.Names)
    if (!AppText::IsBlank(name)) cbWindowsPrinter_->addItem(name);
  if (cbWindowsPrinter_->count() == 0) {
    // Marked, so that it is never handed back as a printer's name. A print
    // system that is there but silent is named as such: the dialog waited for it.
    cbWindowsPrinter_->addItem(queues.Result == RawSpooler::TQueueList::Status::NoAnswer
                                   ? LocalText(QStringLiteral("인쇄 시스템 응답 없음"), QStringLiteral("Print system not responding"))
                                   : LocalText(QStringLiteral("사용 가능한 프린터가 없습니다"), QStringLiteral("No available printers found")));
    // Index 0 is the placeholder, since the list was empty when it was added.
    cbWindowsPrinter_->setItemData(0, true, kPlaceholderRole);
  }
}

void TfrmPrinterConnectionDialog::LoadConfig(const TPrinterConnectionConfig& config) {
  // Every input is reset before the saved values go in, so nothing from an earlier load remains.
  SelectOrFirst(cbComPort_, PrinterConnection::kFallbackSerialPort);
  SelectOrFirst(cbBaudRate_, QStringLiteral("9600"));
  edtIpAddress_->setText(QStringLiteral("192.168.0.100"));
  edtTcpPort_->setText(QStringLiteral("9100"));
  if (cbWindowsPrinter_->count() > 0) cbWindowsPrinter_->setCurrentIndex(0);
  for (QRadioButton* rb : {rbCom_, rbTcp_, rbWindowsPrinter_}) rb->setChecked(false);
  // Any type other than tcp or win, including a blank one, is loaded as a COM connection.
  const QString type = Trim(config.ConnectionType);
  if (SameText(type, QStringLiteral("tcp"))) {
    rbTcp_->setChecked(true);
    // TCP values are copied as stored, untrimmed and unchecked; OK's check catches a bad port.
    edtIpAddress_->setText(config.ConnectionValue1);
    edtTcpPort_->setText(config.ConnectionValue2);
  } else if (SameText(type, QStringLiteral("win"))) {
    rbWindowsPrinter_->setChecked(true);
    // A saved printer that is no longer installed is appended and selected; it carries no
    // placeholder mark, so ReadConfig still returns its name.
    if (!config.ConnectionValue1.isEmpty()) SelectOrAppend(cbWindowsPrinter_, config.ConnectionValue1);
  } else {
    rbCom_->setChecked(true);
    if (!config.ConnectionValue1.isEmpty()) SelectOrAppend(cbComPort_, config.ConnectionValue1);
    if (!config.ConnectionValue2.isEmpty()) SelectOrAppend(cbBaudRate_, config.ConnectionValue2);
  }
}

bool TfrmPrinterConnectionDialog::IsChecked(Card card) const {
  switch (card) {
    case Card::Com: return rbCom_->isChecked();
    case Card::Tcp: return rbTcp_->isChecked();
    default: return rbWindowsPrinter_->isChecked();
  }
}

void TfrmPrinterConnectionDialog::SelectCard(Card card) {
  // Does in code what a user's click does: check the button, then run the same exclusivity and
  // highlight step.
  QRadioButton* rb = card == Card::Com ? rbCom_ : card == Card::Tcp ? rbTcp_ : rbWindowsPrinter_;
  rb->setChecked(true);
  HandleRadioClick(rb);
}

void TfrmPrinterConnectionDialog::HandleRadioClick(QRadioButton* clicked) {
  // Only a click that leaves the button checked clears the other two; a click that unchecks it
  // leaves them as they are.
  if (clicked->isChecked())
    for (QRadioButton* rb : {rbCom_, rbTcp_, rbWindowsPrinter_})
      if (rb != clicked) rb->setChecked(false);
  UpdateConnectionHighlight();
}

void TfrmPrinterConnectionDialog::UpdateConnectionHighlight() {
  struct CardParts {
    TAppRoundPanel* card;
    QRadioButton* radio;
    std::vector<QLabel*> labels;
    std::vector<QWidget*> inputs;
  };
  // Each card with the labels and inputs that follow its radio button's state.
  const CardParts cards[] = {
      {pnlComSettings_, rbCom_, {lblComPort_, lblBaudRate_}, {cbComPort_, cbBaudRate_}},
      {pnlTcpSettings_, rbTcp_, {lblIpAddress_, lblTcpPort_}, {edtIpAddress_, edtTcpPort_}},
      {pnlWindowsSettings_, rbWindowsPrinter_, {lblWindowsPrinter_}, {cbWindowsPrinter_}},
  };
  for (const CardParts& parts : cards) {
    const bool on = parts.radio->isChecked();
    // The checked card gets a two-pixel highlight border, the others a one-pixel plain one.
    parts.card->SetBorderColor(on ? QColor(0x3B82F6) : QColor(0xE5E7EB));
    parts.card->SetBorderWidth(on ? 2 : 1);
    for (QLabel* label : parts.labels) SettingsStyle::SetTextColor(label, on ? SettingsStyle::kTextColor : SettingsStyle::kSecondaryText);
    for (QWidget* input : parts.inputs) {
      // Inputs of unchecked cards are disabled and given a tinted base color, so only the chosen
      // connection can be edited.
      input->setEnabled(on);
      QPalette palette = input->palette();
      palette.setColor(QPalette::Base, on ? QColor(0xFFFFFF) : QColor(0xF8FAFC));
      input->setPalette(palette);
    }
  }
}

QString TfrmPrinterConnectionDialog::SelectedPrinterName() const {
  const int index = cbWindowsPrinter_->currentIndex();
  // The placeholder reads as an empty name, so it is never saved or printed to as a printer.
  if (index >= 0 && cbWindowsPrinter_->itemData(index, kPlaceholderRole).toBool()) return QString();
  return cbWindowsPrinter_->currentText();
}

TPrinterConnectionConfig TfrmPrinterConnectionDialog::ReadConfig() const {
  // Checked in the order win, tcp, com; with no radio button checked the result is a COM
  // connection.
  if (rbWindowsPrinter_->isChecked()) return {QStringLiteral("win"), SelectedPrinterName(), QString()};
  if (rbTcp_->isChecked()) return {QStringLiteral("tcp"), edtIpAddress_->text(), edtTcpPort_->text()};
  return {QStringLiteral("com"), cbComPort_->currentText(), cbBaudRate_->currentText()};
}

bool TfrmPrinterConnectionDialog::ValidateForOk() {
  // A port typed as "70000" or "abc" would be stored and later read as some other
  // port, or as the default one, without anybody noticing.
  if (rbTcp_->isChecked() && PrinterConnection::ParseTcpPort(edtTcpPort_->text()) == 0) {
    // Shows the range message and puts the cursor in the port field; the dialog stays open.
    VclCompat::ShowMessage(TextTcpPortRange());
    edtTcpPort_->setFocus();
    return false;
  }
  return true;
}

void TfrmPrinterConnectionDialog::ConfirmOk() {
  if (ValidateForOk()) accept();
}

QByteArray TfrmPrinterConnectionDialog::BuildTestPrint(const QString& typeName, const QString& label1,
                                                      const QString& value1, const QString& label2,
                                                      const QString& value2) {
  TAppEscPosBuilder builder;
  builder.Initialize();
  builder.NewLine(3);
  builder.Align(1);
  builder.Bold(true);
  builder.TextLine(LocalText(QStringLiteral("[ 인쇄 테스트 ]"), QStringLiteral("[ Test Print ]")));
  builder.Bold(false);
  builder.TextLine(LocalText(QStringLiteral("테스트 인쇄가 정상적으로 완료되었습니다."), QStringLiteral("Test print completed successfully.")));
  builder.TextLine(LocalText(QStringLiteral("연결 방식"), QStringLiteral("Connection Type")) + QStringLiteral(": ") + typeName);
  builder.TextLine(label1 + QStringLiteral(": ") + value1);
  // The second value line is printed only when a label is given; the Windows test passes none.
  if (!label2.isEmpty()) builder.TextLine(label2 + QStringLiteral(": ") + value2);
  builder.TextLine(TAppClock::Now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
  builder.NewLine(3);
  builder.Cut();
  return builder.GetBytes();
}

void TfrmPrinterConnectionDialog::TestPrint(Card card) {
  // The failure text is set per card before anything is sent, so an early break, a false result or
  // a caught exception all show that card's message.
  QString failure;
  bool printed = false;
  // Restored after the try block, whether or not a std::exception was thrown.
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    switch (card) {
      case Card::Com: {
        failure = LocalText(QStringLiteral("COM 시리얼 인쇄에 실패했습니다. 설정을 확인해 주세요."),
                            QStringLiteral("COM serial printing failed. Please check the settings."));
        const QString port = cbComPort_->currentText();
        const QString baud = cbBaudRate_->currentText();
        const QByteArray bytes = BuildTestPrint(LocalText(QStringLiteral("COM (시리얼)"), QStringLiteral("COM (Serial)")),
                                                TextPortLabel(), port, QStringLiteral("Baud Rate"), baud);
        printed = TAppPrinterManager::PrintToComPort(port, PrinterTypes::NumberOr(baud, PrinterTypes::kDefaultBaudRate), bytes);
        break;
      }
      case Card::Tcp: {
        failure = LocalText(QStringLiteral("TCP/IP 인쇄에 실패했습니다. IP와 포트를 확인해 주세요."),
                            QStringLiteral("TCP/IP printing failed. Please check the IP and port."));
        const QString host = edtIpAddress_->text();
        const QString portText = edtTcpPort_->text();
        // A blank port tests on kDefaultTcpPort, while a non-blank one must parse: "70000" gives
        // 0, which swaps in the range message and sends nothing.
        const int port = AppText::IsBlank(portText) ? PrinterTypes::kDefaultTcpPort : PrinterConnection::ParseTcpPort(portText);
        if (port == 0) {
          failure = TextTcpPortRange();
          break;
        }
        const QByteArray bytes =
            BuildTestPrint(QStringLiteral("TCP/IP"), QStringLiteral("IP"), host, TextPortLabel(), portText);
        printed = TAppPrinterManager::PrintToTcp(host, port, bytes);
        break;
      }
      case Card::Windows: {
        failure = LocalText(QStringLiteral("윈도우즈 프린터 인쇄에 실패했습니다. 프린터 설정을 확인해 주세요."),
                            QStringLiteral("Windows printer printing failed. Please check the printer settings."));
        const QString name = SelectedPrinterName();
        // A blank name, such as the placeholder's, sends nothing and shows the failure text.
        if (AppText::IsBlank(name)) break;
        const QByteArray bytes = BuildTestPrint(LocalText(QStringLiteral("윈도우즈 프린터"), QStringLiteral("Windows Printer")),
                                                TextPrinterLabel(), name, QString(), QString());
        printed = TAppPrinterManager::PrintToWindowsPrinter(name, bytes);
        break;
      }
    }
  } catch (const std::exception& e) {
    // Only std::exception is caught here; it is logged and the user sees the card's failure text.
    AppLog::WriteLog(QStringLiteral("PrinterDialog: test print failed: ") + ExceptionMessage(e));
    printed = false;
  }
  QGuiApplication::restoreOverrideCursor();
  VclCompat::ShowMessage(printed ? LocalText(QStringLiteral("테스트 인쇄 명령을 전송했습니다."), QStringLiteral("Test print command sent."))
                                 : failure);
}

void TfrmPrinterConnectionDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  LayoutDialog();
}

void TfrmPrinterConnectionDialog::LayoutDialog() {
  const int cw = width();
  const int ch = height();
  // At the starting 800 by 340, the card strip is 768 by 256 and each card (768 - 24) / 3 = 248
  // wide, with 208-pixel inputs.
  pnlCards_->setGeometry(16, 16, std::max(0, cw - 32), std::max(0, ch - 84));
  // Three cards share the width with two 12-pixel gaps between them.
  const int cardWidth = std::max(0, (pnlCards_->width() - 24) / 3);
  const int cardHeight = pnlCards_->height();
  struct CardParts {
    TAppRoundPanel* card;
    QRadioButton* radio;
    QLabel* label1;
    QWidget* input1;
    QLabel* label2;
    QWidget* input2;
    TAppBaseButton* test;
  };
  const CardParts cards[] = {
      {pnlComSettings_, rbCom_, lblComPort_, cbComPort_, lblBaudRate_, cbBaudRate_, btnTestPrintCom_},
      {pnlTcpSettings_, rbTcp_, lblIpAddress_, edtIpAddress_, lblTcpPort_, edtTcpPort_, btnTestPrintTcp_},
      {pnlWindowsSettings_, rbWindowsPrinter_, lblWindowsPrinter_, cbWindowsPrinter_, nullptr, nullptr, btnTestPrintWindows_},
  };
  int x = 0;
  for (const CardParts& p : cards) {
    p.card->setGeometry(x, 0, cardWidth, cardHeight);
    x += cardWidth + 12;
    const int w = std::max(0, cardWidth - 40);
    p.radio->setGeometry(20, 18, w, 20);
    // Inputs sit 21 pixels under their label; the second label starts 65 below the first, so in a
    // card the first label is at y 50 and the second at 115.
    int top = 18 + 20 + 12;
    p.label1->setGeometry(20, top, w, 15);
    p.input1->setGeometry(20, top + 21, w, 30);
    if (p.label2) {
      top = top + 21 + 44;
      p.label2->setGeometry(20, top, w, 15);
      p.input2->setGeometry(20, top + 21, w, 30);
    }
    // The test button is pinned 58 pixels above the card's bottom edge whatever the card's height.
    p.test->setGeometry(20, cardHeight - 58, w, 40);
  }
  // The footer takes the last 56 pixels: 40 for the buttons and a 16-pixel margin; OK is at the
  // right edge with Cancel 12 pixels to its left.
  pnlFooter_->setGeometry(16, ch - 56, std::max(0, cw - 32), 40);
  btnOk_->setGeometry(pnlFooter_->width() - 130, 0, 130, 40);
  btnCancel_->setGeometry(pnlFooter_->width() - 130 - 12 - 130, 0, 130, 40);
}
