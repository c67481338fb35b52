#pragma once

#include "printing/printer_types.h"

#include <QByteArray>
#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class TAppBaseButton;
class TAppRoundPanel;

// The modal dialog that edits how one printer is reached: three cards side by side
// (serial port, TCP/IP, system print queue), each with its inputs and a test print.
class TfrmPrinterConnectionDialog : public QDialog {
  Q_OBJECT
 public:
  enum class Card { Com, Tcp, Windows };

  // Shows the dialog; on OK replaces `config` with the edited connection and returns
  // true; on Cancel or close returns false and leaves `config` as it was.
  static bool Execute(QWidget* owner, TPrinterConnectionConfig& config, const QString& caption);

  // Tests stand in for the user: the hook gets the prepared dialog in place of the
  // modal loop and returns whether the user confirmed (after OK's checks).
  using ExecuteHook = std::function<bool(TfrmPrinterConnectionDialog& dialog)>;
  static void SetExecuteHookForTesting(ExecuteHook hook);

  // The test page: title, connection type and values, the time, then the cut.
  static QByteArray BuildTestPrint(const QString& typeName, const QString& label1, const QString& value1,
                                   const QString& label2, const QString& value2);
  // The edited connection as OK would hand it back (no checks).
  TPrinterConnectionConfig ReadConfig() const;
  // OK's checks; false after telling the user what is wrong.
  bool ValidateForOk();
  // What the OK button does: checks, then accepts.
  void ConfirmOk();
  void SelectCard(Card card);
  void TestPrint(Card card);

  QComboBox* ComPortList() const { return cbComPort_; }
  QComboBox* BaudRateList() const { return cbBaudRate_; }
  QLineEdit* IpAddressEdit() const { return edtIpAddress_; }
  QLineEdit* TcpPortEdit() const { return edtTcpPort_; }
  QComboBox* PrinterList() const { return cbWindowsPrinter_; }
  bool IsChecked(Card card) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  explicit TfrmPrinterConnectionDialog(QWidget* owner);
  void PrepareDialog(const TPrinterConnectionConfig& config);
  void ApplyStyleAndTexts();
  void LoadComPorts();
  void LoadBaudRates();
  void LoadWindowsPrinters();
  void LoadConfig(const TPrinterConnectionConfig& config);
  void HandleRadioClick(QRadioButton* clicked);
  void UpdateConnectionHighlight();
  void LayoutDialog();
  QString SelectedPrinterName() const;

  QWidget* pnlCards_ = nullptr;
  TAppRoundPanel* pnlComSettings_ = nullptr;
  TAppRoundPanel* pnlTcpSettings_ = nullptr;
  TAppRoundPanel* pnlWindowsSettings_ = nullptr;
  QRadioButton* rbCom_ = nullptr;
  QRadioButton* rbTcp_ = nullptr;
  QRadioButton* rbWindowsPrinter_ = nullptr;
  QLabel* lblComPort_ = nullptr;
  QComboBox* cbComPort_ = nullptr;
  QLabel* lblBaudRate_ = nullptr;
  QComboBox* cbBaudRate_ = nullptr;
  QLabel* lblIpAddress_ = nullptr;
  QLineEdit* edtIpAddress_ = nullptr;
  QLabel* lblTcpPort_ = nullptr;
  QLineEdit* edtTcpPort_ = nullptr;
  QLabel* lblWindowsPrinter_ = nullptr;
  QComboBox* cbWindowsPrinter_ = nullptr;
  TAppBaseButton* btnTestPrintCom_ = nullptr;
  TAppBaseButton* btnTestPrintTcp_ = nullptr;
  TAppBaseButton* btnTestPrintWindows_ = nullptr;
  QWidget* pnlFooter_ = nullptr;
  TAppBaseButton* btnCancel_ = nullptr;
  TAppBaseButton* btnOk_ = nullptr;
};

namespace PrinterConnection {
// The first serial port of this platform, offered when no port is found.
inline const QString kFallbackSerialPort = QStringLiteral("ttyS0");
// A TCP port as typed: a whole number from 1 to 65535, else 0.
int ParseTcpPort(const QString& text);
}  // namespace PrinterConnection
