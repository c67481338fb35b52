#pragma once

#include <QDateTime>

// A store as a cashier meets it in the middle of a business day, for looking at
// the screens: the starter catalog, a hall of tables with running sessions, and
// the day's orders in several statuses and channels. Needs the program's
// database open (DbTest) and the clock standing at ShowcaseNow().
namespace ShowcaseStore {

QDateTime ShowcaseNow();
void Seed();

}  // namespace ShowcaseStore
