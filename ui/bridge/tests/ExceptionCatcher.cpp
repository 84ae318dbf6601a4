/*
 * Construction registers the object as exception receiver, and destruction withdraws that same
 * pointer.
 */
#include "ui/bridge/tests/ExceptionCatcher.h"

#include "shell/ExceptionReporting.h"

ExceptionCatcher::ExceptionCatcher()
{
    registerExceptionReceiver(this);
}

ExceptionCatcher::~ExceptionCatcher()
{
    unregisterExceptionReceiver(this);
}
