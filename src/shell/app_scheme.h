// The program's own scheme: the front end's files, answered from the embedded asset map.
#pragma once

#include <string>

#include "shell/host_config.h"

typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;

namespace orvalin::shell {

// The policy a worker started from one of the front end's scripts runs under (see app_scheme.cpp).
extern const char* const kWorkerPolicy;

// Answers a request for a file of the front end by the asset map's lookup order. An HTML answer carries
// the page's security policy (`page_policy`, or the configured policy with the page's own inline-script
// hashes added) and is never kept in a cache; a script answer carries the workers' policy.
void serve_asset(WebKitURISchemeRequest* request, const HostConfig& config, const std::string& page_policy,
                 const std::string& path);

}  // namespace orvalin::shell
