/*
 * Registers the object as exception receiver for exactly its lifetime.
 */
#include "ui/files/tests/ReportCatcher.h"

#include "shell/ExceptionReporting.h"

ReportCatcher::ReportCatcher()
{
    registerExceptionReceiver(this);
}

ReportCatcher::~ReportCatcher()
{
    unregisterExceptionReceiver(this);
}
