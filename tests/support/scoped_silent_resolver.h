#pragma once

#include "printing/host_lookup.h"

#include <QByteArrayList>

#include <netdb.h>

#include <condition_variable>
#include <memory>
#include <mutex>

// A name server that never answers, in the place of the system's resolver for
// one test (the router lost its uplink): every lookup of a name waits until the
// scope ends, then fails. Numeric addresses never reach a resolver and still work.
class ScopedSilentResolver {
 public:
  ScopedSilentResolver() {
    HostLookup::SetResolverForTests(
        [state = state_](const QByteArray& host, const QByteArray&, std::vector<HostLookup::TAddress>&) {
          std::unique_lock lock(state->mutex);
          state->asked.append(host);
          state->released.wait(lock, [&] { return state->done; });
          return EAI_AGAIN;
        });
  }
  ~ScopedSilentResolver() {
    HostLookup::SetResolverForTests(nullptr);
    {
      std::lock_guard lock(state_->mutex);
      state_->done = true;
    }
    state_->released.notify_all();
  }
  ScopedSilentResolver(const ScopedSilentResolver&) = delete;
  ScopedSilentResolver& operator=(const ScopedSilentResolver&) = delete;

  // The names looked up so far, in order.
  QByteArrayList Asked() const {
    std::lock_guard lock(state_->mutex);
    return state_->asked;
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable released;
    bool done = false;
    QByteArrayList asked;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};
