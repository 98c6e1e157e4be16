#pragma once

#include "text/ByteSet.h"

#include <chrono>
#include <cstddef>

namespace qp {

// One blocking HTTP GET of a picture link: HTTP/1.0, "Accept: */*", the browser user agent the
// picture hosts expect, no caching on the way, TLS for https, redirects followed. The result is
// the whole response body whatever the status code (an error page counts), or empty when the
// link cannot be parsed (a link without its scheme included), is not http or https, the
// connection or transfer fails, the body is larger than `maxBytes`, the whole download takes
// longer than `maxTime`, or cancelAll() ends it. Run it on a worker thread, never on the
// user-interface thread.
class HttpGet {
public:
    HttpGet() = delete;

    static constexpr ByteView USER_AGENT = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
    // The largest picture taken and the longest a download may take, connect included.
    static constexpr std::size_t MAX_BYTES = 16u * 1024u * 1024u;
    static constexpr std::chrono::milliseconds MAX_TIME{20000};

    static ByteSet fetch(ByteView url, std::size_t maxBytes = MAX_BYTES, std::chrono::milliseconds maxTime = MAX_TIME);

    // Ends every download in progress within about a second (each gives nothing); downloads
    // started afterwards run as usual. The program calls it when it closes.
    static void cancelAll();
};

} // namespace qp
