#pragma once

// Display rows of the two call-history pages: every text the tables, the details pane and the
// chain panel show for one call, computed once from a record and one directory snapshot. Texts are
// Russian; times are shown in local time. Pure values on QtCore, safe from any thread.
//
//     VexoCallHistoryPresenter presenter(snapshot);
//     auto row = presenter.presentV2(record);
//     row.partyALabel();                        // "Анна · 101"
//     row.status().letter;                      // "А"
//     auto own = presenter.present(operatorRecord, " u1 ");
//     own.partyALabel();                        // "Анна\n101"
//     window.show(own.toCallDetailsData(recording));
//     std::ranges::sort(rows, [](auto &a, auto &b) { return compareVexoCallHistoryV2Rows(a, b) < 0; });

#include <QHash>
#include <QString>
#include <optional>
#include <utility>

#include "platform/time/date_time.h"
#include "vexo_client_contracts/directory/directory_snapshot.h"
#include "vexo_client_contracts/operator/operator_call_history.h"
#include "vexo_client_contracts/reports/call_history_v2_record.h"
#include "vexo_ui/history/presentation/vexo_call_details_data.h"

namespace vexo {

enum class VexoCallHistoryStatusTone { success, danger, transfer, warning };
enum class VexoCallHistoryTypeTone { neutral, accent, transfer };

struct VexoCallHistoryStatusPresentation {
    // "А", "Б" (Cyrillic), "T", "S" (Latin) or "?".
    QString letter = {};
    QString label = {};
    VexoCallHistoryStatusTone tone = VexoCallHistoryStatusTone::warning;
    friend bool operator==(const VexoCallHistoryStatusPresentation &,
                           const VexoCallHistoryStatusPresentation &) = default;
};

struct VexoCallHistoryTypePresentation {
    QString label = {};
    bool incoming = false;
    bool external = false;
    // A glyph of the toolkit's icon font; never set on operator rows.
    std::optional<char16_t> icon = {};
    VexoCallHistoryTypeTone tone = VexoCallHistoryTypeTone::neutral;
    // The type cell keeps a fixed slot per icon (supervisor rows).
    bool fixedIconSlots = false;
    friend bool operator==(const VexoCallHistoryTypePresentation &,
                           const VexoCallHistoryTypePresentation &) = default;
};

// (call id, owner id) of the call the floating details window shows.
using VexoCallHistorySelectionKey = std::pair<qint64, QString>;

// What the call-history table reads of a row.
class VexoCallHistoryDisplayRow {
public:
    virtual ~VexoCallHistoryDisplayRow() = default;
    virtual QString rowKey() const = 0;
    virtual QString recordKey() const = 0;
    virtual std::optional<VexoCallHistorySelectionKey> selectionKey() const = 0;
    virtual bool hasRecording() const = 0;
    virtual QString dateLabel() const = 0;
    virtual QString timeLabel() const = 0;
    virtual VexoCallHistoryTypePresentation type() const = 0;
    virtual QString partyAName() const = 0;
    virtual QString partyALabel() const = 0;
    virtual QString partyBName() const = 0;
    virtual QString partyBLabel() const = 0;
    virtual QString waitingLabel() const = 0;
    virtual QString durationLabel() const = 0;
    virtual VexoCallHistoryStatusPresentation status() const = 0;
    virtual QString scopeLabel() const = 0;

protected:
    VexoCallHistoryDisplayRow() = default;
    VexoCallHistoryDisplayRow(const VexoCallHistoryDisplayRow &) = default;
    VexoCallHistoryDisplayRow &operator=(const VexoCallHistoryDisplayRow &) = default;
};

// The operator's row of one call of their own history.
class VexoCallHistoryRow final : public VexoCallHistoryDisplayRow {
public:
    struct Fields {
        OperatorCallRecord record;
        // The signed-in operator whose history this is, trimmed; may be empty.
        QString ownerId = {};
        QString partyAName = {};
        std::optional<QString> partyANumber = {};
        QString partyBName = {};
        std::optional<QString> partyBNumber = {};
        std::optional<QString> queueName = {};
        std::optional<QString> campaignName = {};
        QString dateLabel = {};
        QString timeLabel = {};
        QString durationLabel = {};
        QString waitingLabel = {};
        QString partyALabel = {};
        QString partyBLabel = {};
        QString scopeLabel = {};
        VexoCallHistoryStatusPresentation status = {};
        VexoCallHistoryTypePresentation type = {};
    };

    explicit VexoCallHistoryRow(Fields fields) : fields_(std::move(fields)) {}

    const OperatorCallRecord &record() const { return fields_.record; }
    const QString &ownerId() const { return fields_.ownerId; }
    const std::optional<QString> &partyANumber() const { return fields_.partyANumber; }
    const std::optional<QString> &partyBNumber() const { return fields_.partyBNumber; }
    const std::optional<QString> &queueName() const { return fields_.queueName; }
    const std::optional<QString> &campaignName() const { return fields_.campaignName; }

    QString rowKey() const override;
    QString recordKey() const override { return QString::number(fields_.record.callId()); }
    std::optional<VexoCallHistorySelectionKey> selectionKey() const override {
        return VexoCallHistorySelectionKey{fields_.record.callId(), fields_.ownerId};
    }
    bool hasRecording() const override { return fields_.record.hasRecord(); }
    QString dateLabel() const override { return fields_.dateLabel; }
    QString timeLabel() const override { return fields_.timeLabel; }
    VexoCallHistoryTypePresentation type() const override { return fields_.type; }
    QString partyAName() const override { return fields_.partyAName; }
    QString partyALabel() const override { return fields_.partyALabel; }
    QString partyBName() const override { return fields_.partyBName; }
    QString partyBLabel() const override { return fields_.partyBLabel; }
    QString waitingLabel() const override { return fields_.waitingLabel; }
    QString durationLabel() const override { return fields_.durationLabel; }
    VexoCallHistoryStatusPresentation status() const override { return fields_.status; }
    QString scopeLabel() const override { return fields_.scopeLabel; }

    // What the floating details window shows of this call; `recording` is the call's recording
    // when it has one.
    VexoCallDetailsData toCallDetailsData(const std::optional<OperatorCallRecording> &recording) const;

private:
    Fields fields_;
};

// The supervisor's row of one call-history record.
class VexoCallHistoryV2Row final : public VexoCallHistoryDisplayRow {
public:
    struct Fields {
        CallHistoryV2Record record;
        VexoCallPartyDetails partyA = {};
        VexoCallPartyDetails partyB = {};
        std::optional<QString> queueName = {};
        std::optional<QString> campaignName = {};
        QString transferredBy = {};
        std::optional<Duration> talkDuration = {};
        std::optional<Duration> waitingDuration = {};
        // Microseconds since the epoch; -1 without a creation time.
        qint64 startMicros = -1;
        QString stageLabel = {};
        QString dateLabel = {};
        QString timeLabel = {};
        QString durationLabel = {};
        QString waitingLabel = {};
        QString scopeLabel = {};
        VexoCallHistoryStatusPresentation status = {};
        VexoCallHistoryTypePresentation type = {};
    };

    explicit VexoCallHistoryV2Row(Fields fields) : fields_(std::move(fields)) {}

    const CallHistoryV2Record &record() const { return fields_.record; }
    const VexoCallPartyDetails &partyA() const { return fields_.partyA; }
    const VexoCallPartyDetails &partyB() const { return fields_.partyB; }
    const std::optional<QString> &queueName() const { return fields_.queueName; }
    const std::optional<QString> &campaignName() const { return fields_.campaignName; }
    const QString &transferredBy() const { return fields_.transferredBy; }
    const std::optional<Duration> &talkDuration() const { return fields_.talkDuration; }
    const std::optional<Duration> &waitingDuration() const { return fields_.waitingDuration; }
    qint64 startMicros() const { return fields_.startMicros; }
    // The canonical decimal id; compareVexoCallHistoryV2Rows orders it as a number.
    const QString &recordId() const { return fields_.record.id(); }
    const QString &stageLabel() const { return fields_.stageLabel; }

    QString rowKey() const override { return recordId(); }
    QString recordKey() const override { return recordId(); }
    std::optional<VexoCallHistorySelectionKey> selectionKey() const override { return std::nullopt; }
    bool hasRecording() const override { return fields_.record.hasRecord(); }
    QString dateLabel() const override { return fields_.dateLabel; }
    QString timeLabel() const override { return fields_.timeLabel; }
    VexoCallHistoryTypePresentation type() const override { return fields_.type; }
    QString partyAName() const override { return fields_.partyA.name; }
    QString partyALabel() const override;
    QString partyBName() const override { return fields_.partyB.name; }
    QString partyBLabel() const override;
    QString waitingLabel() const override { return fields_.waitingLabel; }
    QString durationLabel() const override { return fields_.durationLabel; }
    VexoCallHistoryStatusPresentation status() const override { return fields_.status; }
    QString scopeLabel() const override { return fields_.scopeLabel; }

private:
    Fields fields_;
};

// Negative, zero or positive: oldest first (rows without a creation time before all others), then
// by record id as a number.
int compareVexoCallHistoryV2Rows(const VexoCallHistoryV2Row &a, const VexoCallHistoryV2Row &b);

// Record ids: all-digit ids as numbers (by length, then digits), after them any other id in
// code-unit order.
int compareVexoCallHistoryRecordIds(const QString &a, const QString &b);

// The text forms the rows use, written from the local calendar fields of the value.
namespace history_text {
QString date(const DateTime &value);  // "DD.MM.YYYY"
QString time(const DateTime &value);  // "hh:mm:ss"
QString duration(Duration value);     // "hh:mm:ss", hours not capped; fractions dropped
}  // namespace history_text

// Resolves user, queue and campaign ids to names with one directory snapshot; the rows it makes
// keep the names of that snapshot.
class VexoCallHistoryPresenter {
public:
    explicit VexoCallHistoryPresenter(const DirectorySnapshot &snapshot);

    // `currentOperatorId` names the operator whose history the record belongs to.
    VexoCallHistoryRow present(const OperatorCallRecord &record, const QString &currentOperatorId) const;
    VexoCallHistoryV2Row presentV2(const CallHistoryV2Record &record) const;

private:
    const DirectoryUser *user(const QString &id) const;
    std::optional<QString> queueName(const QString &id) const;
    std::optional<QString> campaignName(CallHistoryV2CampaignKind kind, const QString &id) const;
    std::optional<QString> campaignName(OperatorCampaignKind kind, const QString &id) const;

    // Keyed by the canonical id; a later entry of the snapshot replaces an earlier one.
    QHash<QString, DirectoryUser> users_;
    QHash<QString, QString> queueTitles_;
    QHash<QString, QString> inboundCampaignTitles_;
    QHash<QString, QString> outboundCampaignTitles_;
};

}  // namespace vexo
