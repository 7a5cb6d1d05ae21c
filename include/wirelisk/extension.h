/*
 * Wirelisk extension libraries: the one call through which a plug-in takes part in a port's data
 * path. Include this header from C or C++ when writing an extension.
 *
 * The library
 *   An extension is a shared object (".so") that exports one function with C linkage and the
 *   platform's C calling convention:
 *
 *       int32_t CallBackWKX(ExtResponse* response, ExtRequest* request);
 *
 *   Define it with WIRELISK_EXTENSION_EXPORT (or compile with default visibility) so that the
 *   symbol is visible to dlsym. The program finds extensions in its own directory (the directory
 *   of the executable) and in the per-user directory $XDG_DATA_HOME/Trelvik/Wirelisk/extensions
 *   (~/.local/share/... when XDG_DATA_HOME is not set), by the file name ending in ".so". A port
 *   names its library by that file name, which is looked for in those two directories only (never
 *   in the current directory or through LD_LIBRARY_PATH); a name containing '/' is a path.
 *
 * Writing one
 *   1. Answer QueryVersion with action = WKX_VERSION_256 and param = a type code of your own.
 *   2. Answer QueryComment 0 and 1 with data = a zero-terminated text (shown in the library list).
 *   3. Answer Open with param = 1 when you keep settings; EditSettings then gets the stored block
 *      and may return a new one, and TakeSettings hands the stored block to every connection.
 *   4. During communication answer Start, Received, Sending and TimerTick with request bits in
 *      `action` (ActSend with data, ActSetTimer with a period, ...), or 0 for nothing. Keep what a
 *      connection needs in the two state words, or in thread-local storage: each connection calls
 *      from its own thread.
 *   5. To write a line into the log, print a zero-terminated text of at most textSize bytes into
 *      request->text and set response->severity.
 *   6. Build: cc -std=c11 -shared -fPIC -fvisibility=hidden -I<wirelisk>/include -o my.so my.c
 *      and put my.so into one of the two directories above. The examples beside the sources
 *      (example_extension.c: echo; framer_extension.c: length-prefixed frames and ActMore;
 *      heartbeat_extension.c: timers) are complete extensions to start from.
 *
 * What the program checks, and what it cannot
 *   Answers are checked before they are used: during communication a connection ends with
 *   "DLL内部エラー" (10031) and a detail in the log when an answer points at data it cannot have
 *   (a null pointer with a length, more than 64 MiB, an unreadable address), when more than
 *   1,000 calls follow each other in one turn (ActMore, or an action with no known bit), or when
 *   the ActSend answers of one turn come to more than 64 MiB in all (every route counted). A turn
 *   is one call from the program and the calls it asks for with ActMore. A message
 *   is read only within the 260-byte buffer, with or without its terminator. But an extension runs
 *   inside the program's process: a crash, a write through a bad pointer or an endless loop in
 *   its code takes the program down or hangs the connection. Test an extension before you use it
 *   on work you cannot lose.
 *
 * Result
 *   0 is success. During communication only WKX_RESULT_FAILURE (1) counts as a failure: the
 *   program logs an internal error of the extension and ends the connection. In the queries of
 *   the settings page and of the library list any non-zero result counts as a failure.
 *
 * The two blocks
 *   Both blocks are ten words with the same layout, so that the program can hand a response back
 *   as the next request unchanged. Words 6 and 9 hold pointers: on a 64-bit system they are
 *   8 bytes wide and the block is 48 bytes; on a 32-bit system every word is 4 bytes and the block
 *   is 40 bytes. All other words are 32-bit unsigned integers in host byte order.
 *
 *     word  offset(64-bit)  ExtRequest (program -> extension)    ExtResponse (extension -> program)
 *     0     0               code: event or query code            action: request bits / version
 *     1     4               param                                param
 *     2     8               word2: previous response's word 2    period (ms) for ActSetTimer
 *     3,4   12,16           state: handed back unchanged         state: kept for the connection
 *     5     20              dataLength                           dataLength
 *     6     24              data (pointer)                       data (pointer)
 *     7     32              textSize: size of the text buffer    word7: not used
 *     8     36              word8: 0                             severity of a message in text
 *     9     40              text (pointer)                       word9: not used (pointer-sized)
 *
 * Memory
 *   Whoever allocates a buffer frees it. Pointers in a request (received bytes, bytes about to be
 *   sent, the editor's contents, the stored settings, the message buffer) belong to the program
 *   and are valid only during the call. Pointers in a response (data to send, new editor
 *   contents, new settings, a comment string) belong to the extension and must stay valid until
 *   the extension is called next for the same connection: the program copies what it keeps before
 *   that. An extension that must release such memory sets bit 31 of `action` (ActMore); the
 *   program then calls again with the response as the request, so the pointer comes back in
 *   request word 6.
 *
 * Threads
 *   During communication every connection calls from its own thread, so several connections may
 *   call at once; tell them apart by the blocks and by the two state words. The queries of the
 *   settings page and of the library list (QueryVersion, QueryComment, Open, EditSettings) come
 *   from the user-interface thread of the GUI process: an extension must not start its own
 *   toolkit there.
 */
#ifndef WIRELISK_EXTENSION_H
#define WIRELISK_EXTENSION_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The calling convention of CallBackWKX: the platform's C convention (there is only one on the
 * supported systems, so the macro is empty). */
#define WIRELISK_EXTENSION_CALL

#if defined(__GNUC__) || defined(__clang__)
#define WIRELISK_EXTENSION_EXPORT __attribute__((visibility("default")))
#else
#define WIRELISK_EXTENSION_EXPORT
#endif

/* The name of the export the program looks up. */
#define WIRELISK_EXTENSION_SYMBOL "CallBackWKX"

/* Results. */
#define WKX_RESULT_OK 0
#define WKX_RESULT_FAILURE 1

/* Interface versions an extension may report in `action` for QueryVersion. */
#define WKX_VERSION_100 100u
#define WKX_VERSION_256 256u

/* Size of the message buffer at request word 9 during communication, terminator included. */
#define WKX_TEXT_SIZE 260u

/* Values of `severity`: the extension wrote a zero-terminated message into the request's text
 * buffer. Any other non-zero value counts as a warning. */
#define WKX_SEVERITY_NONE 0u
#define WKX_SEVERITY_INFORMATION 1u
#define WKX_SEVERITY_CAUTION 2u
#define WKX_SEVERITY_WARNING 3u

/* Request codes (word 0 of ExtRequest). */
enum ExtRequestCode {
    QueryVersion = 0x02000000, /* answer: action = 100 or 256, param = the type code */
    QueryComment = 0x01000000, /* param 0 or 1; answer: data = zero-terminated comment text */
    Open = 0x04000000,         /* connection opens / page query; answer: param 1 = has settings */
    EditSettings = 0x08000000, /* data = stored settings (copy); answer: new settings or length 0 */
    TakeSettings = 0x10000000, /* data = the port's stored settings; only the result counts */
    Start = 1,                 /* event waiting is set up; answer: request bits */
    Close = 2,                 /* the connection's loop ends; only the result counts */
    Received = 4,              /* data = the received bytes; answer: request bits */
    Sending = 8,               /* data = bytes about to be sent, changeable in place (not their
                                  length); answer: param 0 = send now, other = drop them */
    TimerTick = 16             /* param = timer number 0 or 1; answer: request bits */
};

/* Request bits of `action` during communication. One request is carried out per response: the
 * first bit set in this order wins. Bits 0-7 are ignored. Any non-zero action without ActMore that
 * carries none of the six request bits makes the program call again as with ActMore. */
enum ExtActionBit {
    ActSend = 0x00000100,      /* send dataLength bytes at data: param 0 this connection,
                                  1 every connection of Port1, 2 every connection of Port2 */
    ActEnd = 0x00000200,       /* end this connection now; Close is still delivered */
    ActSetTimer = 0x00000400,  /* period ms; timer 1 when the low 31 bits of param are non-zero,
                                  else timer 0; bit 31 of param: one tick only */
    ActKillTimer = 0x00000800, /* stop timer 1 when param is non-zero, else timer 0 */
    ActGetEditor = 0x00001000, /* call again at once with the send data editor's contents */
    ActSetEditor = 0x00002000  /* replace the send data editor's contents by data */
};

/* Bit 31 of `action`: call again after carrying out the request (request = this response).
 * Also the bit that asks for a release call after a query. Kept out of the enum because it does
 * not fit a signed int. */
#define ActMore 0x80000000u

typedef struct ExtRequest {
    uint32_t code;       /* word 0: event or query code, or the previous response's action */
    uint32_t param;      /* word 1: timer number, comment number, else previous word 1 */
    uint32_t word2;      /* word 2: previous response's word 2 */
    uint32_t state[2];   /* words 3, 4: the last response's state words, unchanged */
    uint32_t dataLength; /* word 5: bytes at data (0 = none) */
    void* data;          /* word 6: program-owned bytes, valid during the call */
    uint32_t textSize;   /* word 7: size of the buffer at text (WKX_TEXT_SIZE), else 0 */
    uint32_t word8;      /* word 8: 0 */
    char* text;          /* word 9: zero-filled message buffer during communication, else null */
} ExtRequest;

typedef struct ExtResponse {
    uint32_t action;     /* word 0: version (QueryVersion) or request bits; bit 31 = call again */
    uint32_t param;      /* word 1: type code, has-settings flag, send route, timer selector */
    uint32_t period;     /* word 2: timer period in milliseconds (ActSetTimer) */
    uint32_t state[2];   /* words 3, 4: handed back in every later request of the connection */
    uint32_t dataLength; /* word 5: bytes at data */
    void* data;          /* word 6: extension-owned bytes or a zero-terminated comment */
    uint32_t word7;      /* word 7: not used */
    uint32_t severity;   /* word 8: WKX_SEVERITY_* when a message was written to request->text */
    void* word9;         /* word 9: not used */
} ExtResponse;

/* The type of the export, for dlsym. */
typedef int32_t(WIRELISK_EXTENSION_CALL* CallBackWKXFunction)(ExtResponse* response, ExtRequest* request);

/* What an extension defines. */
WIRELISK_EXTENSION_EXPORT int32_t WIRELISK_EXTENSION_CALL CallBackWKX(ExtResponse* response, ExtRequest* request);

#ifdef __cplusplus
} /* extern "C" */
#endif

#ifdef __cplusplus
static_assert(sizeof(ExtRequest) == sizeof(ExtResponse), "the blocks share one layout");
static_assert(sizeof(ExtRequest) == 8 * sizeof(uint32_t) + 2 * sizeof(void*), "ten words, two of them pointers");
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
_Static_assert(sizeof(ExtRequest) == sizeof(ExtResponse), "the blocks share one layout");
_Static_assert(sizeof(ExtRequest) == 8 * sizeof(uint32_t) + 2 * sizeof(void*), "ten words, two of them pointers");
#endif

#endif /* WIRELISK_EXTENSION_H */
