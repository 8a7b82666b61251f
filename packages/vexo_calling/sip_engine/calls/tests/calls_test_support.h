#pragma once

// What the re-INVITE tests share: virtual time with a connected fake transport, and the text of a
// future's outcome.

#include <gtest/gtest.h>

#include <QString>
#include <chrono>

#include "platform/async/fake_scheduler.h"
#include "platform/async/future.h"
#include "testing/support/qt_printers.h"
#include "vexo_calling/contracts/system_calling_scheduler.h"
#include "vexo_calling/sip_engine/message/codec.h"
#include "vexo_calling/sip_engine/transport/testing/fake_transport.h"

namespace vexo::calls_testing {

// "<pending>", the text form of the error, or "<value>".
template <class T>
QString outcomeText(const async::Future<T> &future) {
    if (!future.isCompleted()) return QStringLiteral("<pending>");
    return future.hasError() ? async::errorText(future.error().exception) : QStringLiteral("<value>");
}

class CallsTest : public ::testing::Test {
protected:
    void SetUp() override {
        using namespace std::chrono_literals;
        auto connected = transport_.connect(QStringLiteral("ws://127.0.0.1:5066"), false, 10s, {}, {});
        scheduler_.flushMicrotasks();
        ASSERT_TRUE(connected.hasValue());
    }
    void TearDown() override { EXPECT_TRUE(scheduler_.uncaughtErrors().empty()); }

    // The frames sent since the last call, as text.
    QStringList takeSentText() {
        QStringList texts;
        for (const QByteArray &bytes : transport_.takeSent()) texts << QString::fromUtf8(bytes);
        return texts;
    }
    static SipMessage decode(const QByteArray &bytes) {
        SipMessageDecoder decoder;
        SipDecodeResult result = decoder.add(bytes);
        EXPECT_EQ(result.messages.size(), 1);
        return result.messages.value(0, SipMessage(SipStatusLine(500, QStringLiteral("none")), {}));
    }

    async::FakeScheduler scheduler_;
    SystemCallingScheduler callingScheduler_{scheduler_};
    FakeSipTransport transport_{callingScheduler_};
};

}  // namespace vexo::calls_testing
