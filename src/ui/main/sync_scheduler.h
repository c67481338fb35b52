#pragma once

// The main window's clock tick drives the background synchronisation: it
// counts down to the next sales upload and catalog sync (one countdown, 540 to
// 660 s apart) and to the next restore page (4 to 9 s apart while a restore is
// pending), and retries 7 s later when a service is still busy. Main thread only.
class TSyncScheduler {
 public:
  // Once a second.
  void Tick();
  // After start-up and after a login: the first synchronisation in a few seconds.
  void ScheduleSoon();

  int UploadCountdown() const { return uploadIn_; }
  int RestoreCountdown() const { return restoreIn_; }

 private:
  void TickUpload(bool& startedNow);
  void TickRestore(bool uploadStartedNow);

  int uploadIn_ = 15;
  int restoreIn_ = 20;
};
