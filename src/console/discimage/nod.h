/* Disc-image reader: opens console disc images (plain ISO/TSM, RVZ, WIA, CISO, TSZ, TTS)
 * through caller-supplied stream callbacks and reads the decoded disc, its data partition
 * and the files of its file-system table.
 *
 * Handles are opaque and reference-counted: a partition or file handle keeps the disc it
 * came from alive, so handles may be freed in any order. Every handle may be used from any
 * thread; reads through different handles of one disc run concurrently.
 *
 * Errors: calls return a NodResult (or a negative count) and leave a text for
 * nod_error_message() on the calling thread. */
#ifndef ORV_CONSOLE_DISCIMAGE_NOD_H
#define ORV_CONSOLE_DISCIMAGE_NOD_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct NodHandle NodHandle;

typedef enum NodResult {
    NOD_RESULT_OK = 0,
    NOD_RESULT_ERR_IO = 1,      /* the stream failed or ended early */
    NOD_RESULT_ERR_FORMAT = 2,  /* not a supported disc image, or a malformed one */
    NOD_RESULT_ERR_OTHER = 3,   /* bad argument, missing partition or file, out of memory */
    NOD_RESULT_ERR_DAMAGED = 4, /* a container recognised by its magic that is cut short or corrupt */
} NodResult;

/* Stream callbacks. read_at returns the bytes read (short only at the end of the stream,
 * 0 at or past the end) or -1 on error; stream_len returns the stream's size or -1.
 * close is called exactly once when the library no longer needs the stream, on every
 * path of nod_disc_open_stream, including its failures. */
typedef struct NodDiscStream {
    void* user_data;
    int64_t (*read_at)(void* user_data, uint64_t offset, void* out, uint64_t length);
    int64_t (*stream_len)(void* user_data);
    void (*close)(void* user_data);
} NodDiscStream;

/* Open options; a null pointer means { 0, 1 }. */
typedef struct NodDiscOptions {
    uint32_t preloader_threads; /* reserved: reads always run on the calling thread */
    uint32_t verify_checksums;  /* non-zero: check stored block checksums (TSZ Adler-32) */
} NodDiscOptions;

typedef enum NodFormat {
    NOD_FORMAT_ISO = 0, /* plain image (ISO or TSM) */
    NOD_FORMAT_CISO = 1,
    NOD_FORMAT_TSZ = 2,
    NOD_FORMAT_TTS = 3,
    NOD_FORMAT_WIA = 4,
    NOD_FORMAT_RVZ = 5,
} NodFormat;

typedef enum NodCompression {
    NOD_COMPRESSION_NONE = 0,
    NOD_COMPRESSION_PURGE = 1,
    NOD_COMPRESSION_BZIP2 = 2,
    NOD_COMPRESSION_LZMA = 3,
    NOD_COMPRESSION_LZMA2 = 4,
    NOD_COMPRESSION_ZSTD = 5,
    NOD_COMPRESSION_DEFLATE = 6,
} NodCompression;

typedef struct NodDiscMeta {
    uint32_t format;      /* NodFormat */
    uint32_t compression; /* NodCompression */
    uint32_t block_size;  /* group/block size of the container; 0 for plain images */
    uint32_t reserved;
    uint64_t disc_size;  /* decoded size, as nod_disc_size */
    uint64_t image_size; /* size of the stream */
} NodDiscMeta;

/* The first 1,024 bytes of the disc's boot header, by byte position. */
typedef struct NodDiscHeader {
    char game_id[6];
    uint8_t disc_num;
    uint8_t disc_version;
    uint8_t audio_streaming;
    uint8_t audio_stream_buf_size;
    uint8_t pad_0a[14];
    uint8_t later_console_magic[4]; /* offset 24, big-endian */
    uint8_t console_magic[4];       /* offset 28, big-endian C2 33 9F 3D */
    char game_title[64];            /* offset 32 */
    uint8_t pad_60[0x400 - 0x60];
} NodDiscHeader;

typedef struct NodBytes {
    const uint8_t* data;
    uint64_t size;
} NodBytes;

/* Raw areas of a partition; each stays valid while the partition handle lives. */
typedef struct NodPartitionMeta {
    NodBytes boot;      /* boot header, 0x440 bytes */
    NodBytes bi2;       /* 0x2000 bytes */
    NodBytes apploader; /* header and body */
    NodBytes dol;       /* main program image (offset 48) */
    NodBytes fst;       /* file-system table with its string table */
    NodBytes ticket;    /* empty for unencrypted discs */
    NodBytes tmd;
    NodBytes cert_chain;
    NodBytes h3_table;
} NodPartitionMeta;

typedef enum NodPartitionKind {
    NOD_PARTITION_KIND_DATA = 0,
    NOD_PARTITION_KIND_UPDATE = 1,
    NOD_PARTITION_KIND_CHANNEL = 2,
} NodPartitionKind;

typedef enum NodNodeKind {
    NOD_NODE_KIND_FILE = 0,
    NOD_NODE_KIND_DIRECTORY = 1,
} NodNodeKind;

/* Called for each FST entry after the root; returns the next index to visit. For a
 * directory, size is the index one past its last descendant. */
typedef uint32_t (*NodFstCallback)(uint32_t index, uint32_t kind, const char* name, uint32_t size, void* user_data);

NodResult nod_disc_open_stream(const NodDiscStream* stream, const NodDiscOptions* options, NodHandle** out_disc);
NodResult nod_disc_header(const NodHandle* disc, NodDiscHeader* out);
uint64_t nod_disc_size(const NodHandle* disc);
NodResult nod_disc_meta(const NodHandle* disc, NodDiscMeta* out);
NodResult nod_disc_open_partition_kind(NodHandle* disc, uint32_t kind, const NodDiscOptions* options,
                                       NodHandle** out_partition);
NodResult nod_partition_meta(const NodHandle* partition, NodPartitionMeta* out);
/* Returns the number of entries visited. */
uint32_t nod_partition_iterate_fst(const NodHandle* partition, NodFstCallback callback, void* user_data);
NodResult nod_partition_open_file(NodHandle* partition, uint32_t index, NodHandle** out_file);

/* Sequential access to a disc, partition or file handle: each handle has its own position. */
int64_t nod_read(NodHandle* handle, void* out, uint64_t length);
int64_t nod_seek(NodHandle* handle, int64_t offset, int32_t whence); /* 0 set, 1 current, 2 end */
/* Positioned read that leaves the handle's position alone. */
int64_t nod_read_at(NodHandle* handle, uint64_t offset, void* out, uint64_t length);

/* The last error on this thread, or an empty text. */
const char* nod_error_message(void);
void nod_free(NodHandle* handle);

#ifdef __cplusplus
}
#endif

#endif
