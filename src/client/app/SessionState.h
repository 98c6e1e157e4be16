#pragma once

#include "app/Guarded.h"
#include "cultivation/TechniqueCache.h"
#include "text/ByteSet.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace qp {

class RequestClient;

// The client's version, shown on the main window and compared with what the server reports.
inline constexpr ByteView CLIENT_VERSION = "V1.5";

// Where the client runs and keeps its local files.
struct ClientPaths {
    QString runDirectory;  // the executable's directory, no trailing separator
    QString dataDirectory; // "Data" below it, or the per-user data directory
};

// The game server the client talks to.
struct ServerEndpoint {
    int32_t port = 18920;
    std::string address = "127.0.0.1";
};

// The one record of the running client that every window shares. Fields set once by the start
// routine are plain; fields that handlers and senders replace at any time are Guarded (readers
// get a copy); the server ticket and the session token exist only in hidden form.
class SessionState {
public:
    SessionState();
    ~SessionState();

    SessionState(const SessionState&) = delete;
    SessionState& operator=(const SessionState&) = delete;

    // RC4 with the local password; the same call gives the plain bytes back.
    static ByteSet hide(ByteView bytes);

    // Plain texts of the hidden values; empty before the first login / the first ticket.
    ByteSet sessionTokenText() const;
    ByteSet serverTicketText() const;
    void setSessionToken(ByteView plain);
    void setServerTicket(ByteView plain);

    // Advances the request counter and returns its new value; safe from any thread, two callers
    // never get the same number. Never reset.
    int32_t nextRequestCounter();
    // The step behind it: one more, up to INT32_MAX, where it stays (never negative or zero;
    // the server refuses a repeated counter, and no session comes near it).
    static int32_t advanceCounter(std::atomic<int32_t>& counter);
    int32_t requestCounter() const;

    ByteSet version; // "V1.5" once started
    ClientPaths paths;
    std::atomic<bool> loggedIn{false};
    std::atomic<bool> orderedToLeave{false}; // the server ordered the client to leave: no reconnect
    bool hasRunBefore = false; // [xt] shouciyunxing = "1" in configure.dof
    ServerEndpoint server;
    Guarded<ByteSet> lastPacket;        // the last wire packet handed to the request client
    Guarded<ByteSet> versionInfo;       // reply "00": version|website|download|notes
    Guarded<ByteSet> pendingItemDetail; // reply "13", until the item panel takes it
    std::unique_ptr<RequestClient> client;

    // Feature caches: each feature window adds the lists and texts it keeps between a reply and
    // a later click below this line.

    // The consent dialog's question: its text, its kind (1 trade invitation, 2 great-dao
    // dissipation, 3 probe permission) and the data its answer carries; each question replaces
    // all three.
    Guarded<ByteSet> pendingConsentText;
    std::atomic<int32_t> pendingConsentKind{0};
    Guarded<ByteSet> pendingConsentData;

    // The map: the key of the place shown, the place "离开" goes to, the key sent with "展开" and
    // with a flight, the shown place's picture link and the last area list received.
    Guarded<ByteSet> currentPlace;
    Guarded<ByteSet> leaveTarget;
    Guarded<ByteSet> areaKey;
    Guarded<ByteSet> placePictureLink;
    Guarded<ByteSet> areaListPayload;

    // The resource view: the place its list was last asked for at opening, and the milliseconds
    // saved by faster gathering, summed tick by tick until a success reports them.
    Guarded<ByteSet> lastResourcePlace;
    std::atomic<int64_t> gatherSavingMs{0};

    // The player id whose record the probe window shows; set just before the window opens.
    Guarded<ByteSet> probeTarget;

    // The face-to-face trade: its two keys as the server pushed them ("-1" when none), this
    // player's and the other player's token in it, whether its window may close (only once the
    // server has ended the trade), each side's confirmation and the summary waiting to be sent.
    Guarded<ByteSet> tradeKeyA{ByteSet("-1")};
    Guarded<ByteSet> tradeKeyB{ByteSet("-1")};
    Guarded<ByteSet> tradeSelf;
    Guarded<ByteSet> tradePeer;
    std::atomic<bool> tradeMayClose{false};
    std::atomic<bool> tradeSelfConfirmed{false};
    std::atomic<bool> tradePeerConfirmed{false};
    Guarded<ByteSet> tradeSummary;
    // The technique and great-dao windows (user-interface thread only).
    TechniqueCache techniqueCache;
    GreatDaoCache greatDaoCache;
    // Buildings: the picture link of the last place reply of the foundation form (emptied once
    // the picture has been fetched), and the annex kind the server accepted for the expansion
    // form.
    Guarded<ByteSet> foundationPictureLink;
    std::atomic<int32_t> expansionType{0};

private:
    Guarded<ByteSet> m_serverTicket; // hidden form
    Guarded<ByteSet> m_sessionToken; // hidden form
    std::atomic<int32_t> m_requestCounter{0};
};

} // namespace qp
