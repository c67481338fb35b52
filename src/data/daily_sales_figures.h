#pragma once

class TdmDatabase;

// The table that keeps the assistant's sales figures of closed business days,
// one row per store, figure, day and key, so a question over months reads a few
// thousand small rows instead of every order, line and payment of the period.
//
// A day counts as kept while its marker row (figure "day", key the version of
// the figures' definition) exists. Every write that can change a day's figures
// deletes that marker through the triggers made here, whatever code writes: a
// refund of an old sale, a restored page, a status change, a session reopened.
// The reader rebuilds a day without a marker from the stored orders before it
// reads it; a new sale of the open day finds no marker and writes nothing.
namespace DailySalesFigures {

// Creates the table and the triggers of the tables that exist (the table-service
// tables come later at start-up, and call this again). A table or trigger that
// is missing is made again; when the stored definition is another version, the
// table and its triggers are dropped and made anew, so every day is rebuilt.
void EnsureSchema(TdmDatabase& db);

// The marker's figure name.
inline constexpr const char* kDayMarker = "day";

}  // namespace DailySalesFigures
