#pragma once

// The errors a method channel call fails with (method_channel.h):
//   PlatformException       the other side answered with an error reply: code, message, details;
//   MissingPluginException  nothing answered the method: the channel has no handler, or its handler
//                           does not implement the method (reason() tells which).
//
//     try { co_await channel.invokeMethod("getVisibility"); }
//     catch (const engine::PlatformException &e) { log(e.code(), e.toString()); }
//     catch (const engine::MissingPluginException &) { unsupported(); }

#include <optional>

#include "platform/errors/errors.h"
#include "platform/value/value.h"

namespace vexo::engine {

class PlatformException : public Error {
public:
    explicit PlatformException(QString code, std::optional<QString> message = {}, value::Value details = {});

    const QString &code() const { return code_; }
    const std::optional<QString> &errorMessage() const { return errorMessage_; }
    const value::Value &details() const { return details_; }
    // "PlatformException(<code>, <message or null>, <details as debug text>, null)"
    QString toString() const override;

private:
    QString code_;
    std::optional<QString> errorMessage_;
    value::Value details_;
};

class MissingPluginException : public Error {
public:
    enum class Reason { noHandler, notImplemented };

    // Message: "No implementation found for method <method> on channel <channel>".
    MissingPluginException(Reason reason, const QString &method, const QString &channel);

    Reason reason() const { return reason_; }
    // "MissingPluginException(<message>)"
    QString toString() const override;

private:
    Reason reason_;
};

}  // namespace vexo::engine
