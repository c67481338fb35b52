#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A CUPS scheduler of the test's own: its own folder, reached through a local
// socket, no root needed. Queues are raw and hand each job to a small capture
// backend that appends it to a file, so a test reads back exactly the bytes the
// spooler would have sent to the printer. (CUPS's built-in file: device does not
// run for a raw queue without filters, hence the backend.)
class PrivateCupsd {
 public:
  PrivateCupsd() = default;
  ~PrivateCupsd();
  PrivateCupsd(const PrivateCupsd&) = delete;
  PrivateCupsd& operator=(const PrivateCupsd&) = delete;

  // Starts the scheduler and points this thread's CUPS client at it. False with
  // the reason when this machine cannot run one (no cupsd installed).
  bool Start(QString& why);
  // Adds an enabled raw queue; returns the file its jobs are appended to.
  QString AddQueue(const QString& name);
  // Stops the scheduler where it is (it keeps its socket, takes connections
  // into the queue and answers none), and lets it go on again.
  void Freeze();
  void Thaw();
  // Waits until the file holds at least `size` bytes, then returns its content.
  static QByteArray WaitForOutput(const QString& file, qsizetype size, int timeoutMs = 10000);

 private:
  QTemporaryDir dir_;
  QProcess cupsd_;
  QString socket_;
};
