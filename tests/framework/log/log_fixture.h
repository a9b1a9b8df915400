// Puts the process-wide logger into a known state for each test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/log/log.h"
#include "framework/log/logger.h"
#include "framework/log/recording_listener.h"

namespace orv::test {

class LogTest : public ::testing::Test {
protected:
    void SetUp() override { reinit({}); }
    void TearDown() override {
        for (auto& l : listeners_) nimbrel::log::remove_listener(l);
        nimbrel::log::detail::set_time_source(nullptr);
        nimbrel::log::clear_category_levels();
        nimbrel::log::shutdown();
    }
    // Console output stays off so the test log stays readable.
    void reinit(nimbrel::log::Config config) {
        config.console = false;
        nimbrel::log::clear_category_levels();
        nimbrel::log::init(config);
    }
    std::shared_ptr<RecordingListener> listen() {
        auto l = std::make_shared<RecordingListener>();
        nimbrel::log::add_listener(l);
        listeners_.push_back(l);
        return l;
    }

private:
    std::vector<std::shared_ptr<RecordingListener>> listeners_;
};

} // namespace orv::test
