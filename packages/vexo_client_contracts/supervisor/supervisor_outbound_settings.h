#pragma once

// The settings of an outbound campaign (title, group number, dialling limits and pacing) as the
// campaign editor reads and saves them, and the switch of a campaign's activity.
//   - SupervisorOutboundSettings checks, in this order: title and queueId (trimmed, not empty),
//     maxAttempts >= 0, retryDelay (when given) at least 60 s, maxConcurrent 1-20,
//     concurrentCoefficient finite and > 0, minimumTalkDuration (when given) not negative; the
//     first rule broken is the ArgumentError. Equal when every field is (meta as a map, whatever
//     order it was built in); the hash combines meta's entries independently of their order.
//   - the snapshot of a load (settings absent when the server sent none), the save request, the
//     activity request and its result (the state the server reports, which may differ from the
//     one asked for).
//
//     SupervisorOutboundSettings settings({.title = "Опрос", .queueId = "q1", .maxConcurrent = 5,
//                                          .concurrentCoefficient = 1.5, .retryDelay = 60s});
//     SupervisorOutboundSaveSettingsRequest("c1", settings);
//
// Values are immutable and may be copied to any thread.

#include <QHashFunctions>
#include <QMap>
#include <QString>
#include <optional>

#include "platform/time/date_time.h"

namespace vexo {

struct SupervisorOutboundSettingsFields {
    QString title = {};
    QString description = {};
    QString queueId = {};
    bool newestFirst = false;
    int maxAttempts = 0;
    std::optional<Duration> retryDelay = {};
    int maxConcurrent = 1;
    double concurrentCoefficient = 1.0;
    QMap<QString, QString> meta = {};
    std::optional<Duration> minimumTalkDuration = {};
    QString gateway = {};
};

class SupervisorOutboundSettings {
public:
    explicit SupervisorOutboundSettings(SupervisorOutboundSettingsFields fields);

    const QString &title() const { return fields_.title; }
    const QString &description() const { return fields_.description; }
    const QString &queueId() const { return fields_.queueId; }
    bool newestFirst() const { return fields_.newestFirst; }
    int maxAttempts() const { return fields_.maxAttempts; }
    const std::optional<Duration> &retryDelay() const { return fields_.retryDelay; }
    int maxConcurrent() const { return fields_.maxConcurrent; }
    double concurrentCoefficient() const { return fields_.concurrentCoefficient; }
    const QMap<QString, QString> &meta() const { return fields_.meta; }
    const std::optional<Duration> &minimumTalkDuration() const { return fields_.minimumTalkDuration; }
    const QString &gateway() const { return fields_.gateway; }

    const SupervisorOutboundSettingsFields &fields() const { return fields_; }

    friend bool operator==(const SupervisorOutboundSettings &left, const SupervisorOutboundSettings &right);

private:
    SupervisorOutboundSettingsFields fields_;
};

size_t qHash(const SupervisorOutboundSettings &settings, size_t seed = 0);

class SupervisorOutboundSettingsSnapshot {
public:
    // Trims the campaign id ("outboundId", "Must not be empty.").
    SupervisorOutboundSettingsSnapshot(QString outboundId,
                                       std::optional<SupervisorOutboundSettings> settings);

    const QString &outboundId() const { return outboundId_; }
    const std::optional<SupervisorOutboundSettings> &settings() const { return settings_; }

private:
    QString outboundId_;
    std::optional<SupervisorOutboundSettings> settings_;
};

class SupervisorOutboundSaveSettingsRequest {
public:
    // Trims the campaign id ("outboundId", "Must not be empty.").
    SupervisorOutboundSaveSettingsRequest(QString outboundId, SupervisorOutboundSettings settings);

    const QString &outboundId() const { return outboundId_; }
    const SupervisorOutboundSettings &settings() const { return settings_; }

private:
    QString outboundId_;
    SupervisorOutboundSettings settings_;
};

class SupervisorOutboundSetActivityRequest {
public:
    // Trims the campaign id ("outboundId", "Must not be empty."); true switches the campaign on.
    SupervisorOutboundSetActivityRequest(QString outboundId, bool active);

    const QString &outboundId() const { return outboundId_; }
    bool active() const { return active_; }

private:
    QString outboundId_;
    bool active_;
};

struct SupervisorOutboundActivity {
    QString outboundId;
    // As the server reports it after the switch.
    bool active = false;

    friend bool operator==(const SupervisorOutboundActivity &, const SupervisorOutboundActivity &) = default;
};

}  // namespace vexo
