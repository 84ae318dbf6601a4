#include "ui/design/workflow/DesignServiceClient.h"

// The interface's meta-object (its two signals) is generated for this file.
DesignServiceClient::~DesignServiceClient() = default;
