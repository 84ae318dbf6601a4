#pragma once

// Settings of the user scope go to a temporary home for the whole test
// program: Qt fixes the user-scope folder at its first use, so the home is set
// before any test runs. Register one per program:
//
//     const auto* const home = ::testing::AddGlobalTestEnvironment(new testsupport::TemporaryHome("MyTest"));
//
// Header only: the programs that use it link Qt Core themselves.

#include "testsupport/TempDir.h"

#include <QCoreApplication>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace testsupport {

class TemporaryHome : public ::testing::Environment {
public:
    explicit TemporaryHome(std::string applicationName) : applicationName_(std::move(applicationName)) {}
    void SetUp() override
    {
        setenv("HOME", home.path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home.path() + "/config").c_str(), 1);
        QCoreApplication::setOrganizationName("OrbexTests");
        QCoreApplication::setApplicationName(QString::fromStdString(applicationName_));
    }
    TempDir home;

private:
    std::string applicationName_;
};

} // namespace testsupport
