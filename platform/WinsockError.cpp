/*
 * Translates an errno value into the Winsock error number the log and its catalog expect, through
 * one switch with no state. Several errno values collapse onto one Winsock number where Winsock
 * has no finer counterpart. Anything not listed falls to the system-call-failure number rather
 * than passing through raw.
 */
#include "platform/WinsockError.h"

#include <cerrno>

namespace wirelisk::platform {

// The result depends on `e` alone. Every branch returns a fixed constant, so an errno value itself
// is never handed back as if it were a Winsock number.
int winsockError(int e)
{
    switch (e) {
    // Zero maps to zero, so passing errno from a call that succeeded still reads as success.
    case 0:
        return 0;
    case EINTR:
        return 10004;
    case EBADF:
        return 10009;
    case EACCES:
    // Both permission errors give the same number.
    case EPERM:
        return 10013;
    case EFAULT:
        return 10014;
    case EINVAL:
        return 10022;
    case EMFILE:
    // The per-process and the system-wide descriptor limits give the same number.
    case ENFILE:
        return 10024;
    case EAGAIN:
    // Winsock reports a pending non-blocking connect as "would block", not "in progress".
    case EINPROGRESS:
        return kWsaEWouldBlock;
    case EALREADY:
        return 10037;
    case ENOTSOCK:
        return kWsaENotSock;
    case EDESTADDRREQ:
        return 10039;
    case EMSGSIZE:
        return kWsaEMsgSize;
    case EPROTOTYPE:
        return 10041;
    case ENOPROTOOPT:
        return 10042;
    case EPROTONOSUPPORT:
        return 10043;
    case ESOCKTNOSUPPORT:
        return 10044;
    case EOPNOTSUPP:
        return 10045;
    case EPFNOSUPPORT:
        return 10046;
    case EAFNOSUPPORT:
        return 10047;
    case EADDRINUSE:
        return kWsaEAddrInUse;
    case EADDRNOTAVAIL:
        return 10049;
    case ENETDOWN:
        return 10050;
    case ENETUNREACH:
        return 10051;
    case ENETRESET:
        return 10052;
    case ECONNABORTED:
        return 10053;
    case ECONNRESET:
    // Writing to a connection the peer has reset; Winsock names this a reset too.
    case EPIPE:
        return kWsaEConnReset;
    case ENOBUFS:
    // Running out of buffer space and running out of memory are reported alike.
    case ENOMEM:
        return 10055;
    case EISCONN:
        return 10056;
    case ENOTCONN:
        return 10057;
    case ESHUTDOWN:
        return 10058;
    case ETOOMANYREFS:
        return 10059;
    case ETIMEDOUT:
        return kWsaETimedOut;
    case ECONNREFUSED:
        return kWsaEConnRefused;
    case ELOOP:
        return 10062;
    case ENAMETOOLONG:
        return 10063;
    case EHOSTDOWN:
        return 10064;
    case EHOSTUNREACH:
        return 10065;
    case ENOTEMPTY:
        return 10066;
    case EUSERS:
        return 10068;
    case EDQUOT:
        return 10069;
    case ESTALE:
        return 10070;
    case EREMOTE:
        return 10071;
    // Every errno not named above ends here, including ones the header's constants do not cover.
    default:
        return kWsaSysCallFailure;
    }
}

} // namespace wirelisk::platform
