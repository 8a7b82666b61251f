#pragma once

// VexoCallingDiagnosticsLogList: the Logs tab of the diagnostics panel, one row per runtime record,
// the newest at the bottom and the list starting at the bottom. A row shows the severity stripe, the
// short time, the category, the message with its error on one line and a chevron; clicking it opens
// its selectable detail text below it and closes any other, growing or shrinking over 160 ms on the
// scheduler (at once while the window is not on screen). setRecords() keeps the rows of the records
// that are still there, and so which row is open and where the list is scrolled: a publication that
// drops the oldest records and adds new ones only removes and adds those rows. Like a list read from
// its bottom, the distance from the bottom stays put as rows come and go.
//
//     auto *logs = new VexoCallingDiagnosticsLogList;
//     logs->setRecords(snapshot.diagnostics);

#include <QScrollArea>
#include <chrono>
#include <optional>
#include <vector>

#include "vexo_calling/contracts/calling_diagnostic.h"

class QBoxLayout;

namespace vexo {

class VexoCallingDiagnosticsLogList : public QScrollArea {
public:
    static constexpr std::chrono::milliseconds expansionDuration{160};

    explicit VexoCallingDiagnosticsLogList(QWidget *parent = nullptr);
    ~VexoCallingDiagnosticsLogList() override;

    void setRecords(const std::vector<CallingDiagnostic> &records);
    // The open row's index among the records last set, if one is open.
    std::optional<int> expandedIndex() const;

private:
    class Entry;

    void toggle(Entry *entry);
    void renumber();

    QBoxLayout *rows_ = nullptr;
    std::vector<Entry *> entries_;  // oldest first, as the records
    Entry *expanded_ = nullptr;
    int distanceFromBottom_ = 0;
};

}  // namespace vexo
