#pragma once

#include "text/ByteSet.h"

namespace qp {

// One blocking HTTP GET of a picture link: HTTP/1.0, "Accept: */*", the browser user agent the
// picture hosts expect, no caching on the way, TLS for https, redirects followed. The result is
// the whole response body whatever the status code (an error page counts), or empty when the
// link cannot be parsed (a link without its scheme included), is not http or https, or the
// connection or transfer fails.
class HttpGet {
public:
    HttpGet() = delete;

    static constexpr ByteView USER_AGENT = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

    static ByteSet fetch(ByteView url);
};

} // namespace qp
