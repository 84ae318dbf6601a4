#pragma once

// The user interface holds the engine object only weakly: the engine thread
// may drop the scan at any time. Each access locks a copy of the pointer.

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

class TarnOperator;

// The engine object behind the pointer; when it has gone (no scan loaded),
// an error line and GSInternalException.
boost::shared_ptr<TarnOperator> lockTarnOperatorOrThrow(const boost::weak_ptr<TarnOperator>& engine);
