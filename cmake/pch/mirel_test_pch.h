// The tests' precompiled header: the shared one (mirel_pch.h), QtTest, and what most test files
// include: the fake service and the test support's clock and task helpers. Built with the Qt
// macros every test defines (core, GUI, network, test), so QTEST_MAIN makes a QGuiApplication as
// it would in the file itself; tests that link Qt Widgets use the shared header instead.
#pragma once

#include "cmake/pch/mirel_pch.h"

#include <QSignalSpy>
#include <QtTest>

#include "tests/support/await_task.h"
#include "tests/support/log_capture.h"
#include "tests/support/manual_clock.h"
#include "tools/fake_service/fake_service.h"
