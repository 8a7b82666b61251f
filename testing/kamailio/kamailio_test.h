#pragma once

// A GoogleTest fixture base whose suite shares one Kamailio: started before the suite's first test,
// stopped after its last. A test of a suite whose Kamailio did not start fails at once.
//
//     class RegistrationTest : public vexo::testing::KamailioTest {};
//     TEST_F(RegistrationTest, Registers) { connect(kamailio().wsUri()); ... }

#include <gtest/gtest.h>

#include <memory>

#include "testing/kamailio/kamailio_server.h"

namespace vexo::testing {

class KamailioTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = std::make_unique<KamailioServer>();
        server_->start();
    }
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override { ASSERT_TRUE(server_ && server_->isRunning()) << "Kamailio is not running."; }

    static KamailioServer &kamailio() { return *server_; }

private:
    inline static std::unique_ptr<KamailioServer> server_;
};

}  // namespace vexo::testing
