#pragma once

#include "payment/van_agent_transport.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// Where the card agents lie: the folder lib/Van beside the program.
class TVanModulePaths {
 public:
  static QString ModuleFolder();
  // "DaouVP" for "daou_vc" (any ASCII case); empty for every other provider.
  static QString AgentExeName(const QString& providerId);
  static QString AgentExePath(const QString& providerId);
  // Tests point the agent folder elsewhere; an empty text restores lib/Van.
  static void SetModuleFolderForTests(const QString& folder);
};

// Finds out whether the card agent listens, and starts it when it does not.
// Everything blocks the calling (main) thread for at most the given waits.
class TVanAgentLauncher {
 public:
  // A process whose executable name equals the file name of `exePath`
  // (ignoring ASCII case) is alive.
  static bool IsProcessRunning(const QString& exePath);
  static bool ProbePort(const QString& host, std::uint16_t port, QString& message,
                        const TVanAgentTimings& timings = {});
  // Probes until the port answers; only the pauses count towards `timeoutMs`.
  static bool WaitForPort(const QString& host, std::uint16_t port, QString& message, int timeoutMs,
                          const TVanAgentTimings& timings = {});
  // Starts the agent detached from this program, in its own folder.
  static bool LaunchAgent(const QString& exePath, QString& message);
  static bool EnsureAgentRunning(const QString& providerId, const QString& host, std::uint16_t port, QString& message,
                                 const TVanAgentTimings& timings = {});
  // Tests replace the machine's process list with their own names, so an agent
  // started by another test run cannot change the outcome; empty restores /proc.
  static void SetProcessNamesForTests(std::function<QStringList()> source);
};
