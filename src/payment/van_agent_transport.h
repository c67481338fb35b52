#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// Every wait of the card agent's road, with the values the agent is known to
// need. Tests shorten them; nothing here is configured by the user.
struct TVanAgentTimings {
  int ProbeConnectMs = 2000;     // one probe of the agent's port
  int ProbeIoMs = 2000;
  int ProbePauseMs = 500;        // pause between probes while the agent starts
  int AgentStartWaitMs = 15000;  // pauses counted while waiting for a started agent
  int ExchangeConnectMs = 5000;
  int ExchangeIoMs = 60000;      // the first reply byte: the cardholder is at the terminal
  int NextByteMs = 1000;         // every later byte; a longer gap ends the reply
};

// A blocking TCP client for one probe or one request/reply exchange with the
// card agent. Every connection is opened and closed per call. Writes never raise
// SIGPIPE; a peer that went away is a failed write.
class TVanTcpAgentTransport {
 public:
  TVanTcpAgentTransport(QString host, std::uint16_t port, int connectTimeoutMs, int ioTimeoutMs,
                        int nextByteTimeoutMs = 1000);

  // Connects and closes again; false with "TCP connect failed (host:port): reason".
  bool Probe(QString& message);

  // Sends `request` and reads at most `expectedLength` bytes, one at a time: the
  // first within the I/O time-out, each later one within the next-byte time-out,
  // whose expiry ends the reply. True for a reply of 6 bytes or more. A
  // connection that cannot be opened raises AppError; every later failure is a
  // false result with its message.
  bool Exchange(const QByteArray& request, int expectedLength, QByteArray& reply, QString& message);
  // Whether the last Exchange wrote its whole request: after that, a failure
  // leaves open what the terminal did with it.
  bool RequestSent() const { return request_sent_; }

  const QString& Host() const { return host_; }
  std::uint16_t Port() const { return port_; }

 private:
  // An open, connected socket or -1 with the socket layer's reason.
  int Connect(QString& reason) const;

  bool request_sent_ = false;
  QString host_;
  std::uint16_t port_;
  int connect_timeout_ms_;
  int io_timeout_ms_;
  int next_byte_timeout_ms_;
};
