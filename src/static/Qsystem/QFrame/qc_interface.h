// The flat plain-function interface through which the game's code reaches the engine's objects.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "console/gx/api_state.h"
#include "console/gx/gx_render_mode.h"
#include "console/pad/pad_types.h"

// Wraps the engine's classes in free functions, so callers need neither class definitions nor
// member calls. Where an operation works on a particular object, the caller passes it as a
// pointer, which it gets from a create, mount or instance function here; calls without such a
// parameter leave the choice of object to the implementation. The classes are just declared, not
// defined, so code that includes this header can hold and pass these pointers but must include the
// class header to look inside. Yes-or-no and numeric results come back as plain integers instead
// of bool or enums.
class QKRHeap;
class QKRAramHeap;
class QKRAramBlock;
class QKRArchive;
class QKRAramArchive;
struct QKRArcEntry;
class QFWDisplay;
class QUTVideo;
class QUTFader;
class Q2DOrthoGraph;
class QUTConsole;
class ConsoleManager;
class OverlayPrinter;
class ProcessBars;
class QUTException;
class QUTGamePad;
struct FrameBufferSet;
using QUTExceptionCallback = void (*)(uint16_t kind, void* context, uint32_t dsisr, uint32_t dar);

// The last clear colour QC_QFWDisplay_setClearColor stored, back to (0, 0, 0) (tests).
void qc_reset_for_testing();

// Heaps.
QKRHeap* QC_QKRHeap_rootHeap();
QKRHeap* QC_QKRHeap_systemHeap();
QKRHeap* QC_QKRHeap_classSystemHeap();
// Names no heap, unlike QC_QKRHeap_alloc below, which takes one as its first argument. Release
// through the matching free of the same family.
void* QC_QKRHeap_allocSystem(uint32_t size, int32_t alignment);
void QC_QKRHeap_freeSystem(void* pointer);
// Sizes go in as uint32_t but come back as int32_t, so compare them with care: mixing the two in
// one comparison turns a negative result into a huge unsigned number.
int32_t QC_QKRHeap_blockSizeSystem(void* pointer);
int32_t QC_QKRHeap_resizeSystem(void* pointer, uint32_t size);
int32_t QC_QKRHeap_blockSizeOwner(QKRHeap* heap, void* pointer);
int32_t QC_QKRHeap_setGroup(QKRHeap* heap, uint8_t group);
void* QC_QKRHeap_alloc(QKRHeap* heap, uint32_t size, int32_t alignment);
void QC_QKRHeap_free(QKRHeap* heap, void* pointer);
int32_t QC_QKRHeap_largestFree(QKRHeap* heap);
int32_t QC_QKRHeap_blockSize(QKRHeap* heap, void* pointer);
int32_t QC_QKRHeap_resize(QKRHeap* heap, void* pointer, uint32_t size);
int32_t QC_QKRHeap_freeTotal(QKRHeap* heap);
uint8_t QC_QKRHeap_listBlocks(QKRHeap* heap);
uint8_t QC_QKRHeap_listBlocksByAddress(QKRHeap* heap);
uint8_t QC_QKRHeap_verify(QKRHeap* heap);
void QC_QKRHeap_releaseAllAndList(QKRHeap* heap);

// ARAM.
QKRAramHeap* QC_QKRAram_heap();
void QC_QKRAramHeap_dump(QKRAramHeap* heap);
QKRAramBlock* QC_QKRAramHeap_alloc(uint32_t size);
// The source is a uint32_t and not a pointer because ARAM is outside the processor's address
// space; its bytes can be read after a transfer to main memory.
void* QC_QKRAram_copyToMain(uint32_t address, void* destination, uint32_t length);
void* QC_QKRAram_blockToMain(QKRAramBlock* block, void* destination, uint32_t length);
QKRAramBlock* QC_QKRAram_mainToBlock(const void* source, QKRAramBlock* block, uint32_t length);

// Archives.
QKRAramArchive* QC_QKRAramArchive_create();
uint8_t QC_QKRAramArchive_mount(QKRAramArchive* archive, const char* name);
// The two integers kind and direction have the same type, so exchanging them compiles without a
// warning.
QKRArchive* QC_QKRArchive_mount(const char* path, int32_t kind, QKRHeap* heap, int32_t direction);
void QC_QKRArchive_unmount(QKRArchive* archive);
void QC_QKRArchive_destroy(QKRArchive* archive);
// The archive comes first here but last in QC_QKRArchive_findEntry, and this one accepts just the
// ARAM archive class.
uint32_t QC_QKRArchive_aramAddress(QKRAramArchive* archive, uint32_t type, const char* name);
QKRArcEntry* QC_QKRArchive_findEntry(uint32_t type, const char* name, QKRArchive* archive);
void* QC_QKRFileLoader_resource(const char* path);
uint8_t QC_QKRFileLoader_detachResource(void* pointer);
uint8_t QC_QKRFileLoader_releaseResource(void* resource);

// Disc.
void* QC_QKRDvdRipper_loadToMain(const char* path, void* destination, int32_t expand);
int32_t QC_QKRDecomp_checkCompression(const void* data);
// Source precedes destination, the reverse of memcpy. Both are void pointers apart from const, and
// size and offset share a type, so the compiler will not notice most swapped arguments.
void QC_QKRDecomp_decode(const void* source, void* destination, uint32_t size, uint32_t offset);

// Set-up.
void QC_engineInit();
// These five values correspond to the fields of EngineSetupParams that QW_InitSystem overwrites.
// engine_init reads those fields while it builds the heaps, ARAM and fifo, so a later change to
// them does not resize what already exists.
void QC_setOsHeapCount(int32_t value);
void QC_setSystemHeapSize(int32_t value);
void QC_setFifoSize(int32_t value);
void QC_setAramSoundSize(int32_t value);
void QC_setAramGraphSize(int32_t value);

// Display and video.
QFWDisplay* QC_QFWDisplay_instance();
QFWDisplay* QC_QFWDisplay_create(const GXRenderMode* mode, QKRHeap* heap, int32_t buffers, int32_t efb_alpha);
void QC_QFWDisplay_destroy();
// QW_BeginFrame and QW_EndFrame show the order the display expects: finish the previous frame,
// start rendering, draw, then finish rendering.
void QC_QFWDisplay_startRender(QFWDisplay* display);
void QC_QFWDisplay_finishRender(QFWDisplay* display);
void QC_QFWDisplay_finishFrame(QFWDisplay* display);
// The CPU draws into one frame buffer between these two (the buffer, or null without a display).
void* QC_QFWDisplay_beginDirectDraw(QFWDisplay* display, int32_t index);
// Closes the bracket opened by beginDirectDraw, so keep the two calls paired.
void* QC_QFWDisplay_endDirectDraw(QFWDisplay* display);
uint16_t QC_QFWDisplay_fbWidth(QFWDisplay* display);
uint16_t QC_QFWDisplay_efbHeight(QFWDisplay* display);
// Takes no display and no alpha, and remembers the colour between calls; the Word form below takes
// both a display and a full GXColor.
int32_t QC_QFWDisplay_setClearColor(uint8_t red, uint8_t green, uint8_t blue);
void QC_QFWDisplay_setClearColorWord(QFWDisplay* display, const GXColor* color);
// Takes a plain pointer, so the fader has to outlive its use by the display. QW_Shutdown
// accordingly destroys the display first.
void QC_QFWDisplay_setFader(QFWDisplay* display, QUTFader* fader);
void QC_QFWDisplay_setCopyFieldMode(QFWDisplay* display, uint16_t mode);
void QC_QFWDisplay_setFrameRate(QFWDisplay* display, uint16_t divisor);
void QC_QFWDisplay_clearScreen(QFWDisplay* display, const GXColor* color);
uint8_t QC_QFWDisplay_fadeToClear(QFWDisplay* display, uint16_t frames);
uint8_t QC_QFWDisplay_fadeToCover(QFWDisplay* display, uint16_t frames);
// The set is returned as const: callers can read it but have to change it through other calls.
const FrameBufferSet* QC_frameBuffers();
int32_t QC_frameBuffers_reset();
ProcessBars* QC_processBars();
void QC_processBars_showTime(ProcessBars* bars, int32_t flag);
void QC_processBars_showHeap(ProcessBars* bars, int32_t flag);
QUTVideo* QC_QUTVideo_instance();
uint16_t QC_QUTVideo_frameWidth(QUTVideo* video);
uint16_t QC_QUTVideo_frameHeight(QUTVideo* video);
void QC_QUTVideo_setRenderMode(QUTVideo* video, const GXRenderMode* mode);

// 2-D context and fader.
Q2DOrthoGraph* QC_Q2DOrthoGraph_create();
void QC_Q2DOrthoGraph_destroy(Q2DOrthoGraph* context);
// Takes an origin and a size, not two corners. QW_BeginFrame sets the projection before it applies
// the viewport.
void QC_Q2DOrthoGraph_setOrtho(Q2DOrthoGraph* context, float x, float y, float width, float height);
void QC_Q2DOrthoGraph_applyViewport(Q2DOrthoGraph* context);
QUTFader* QC_QUTFader_create(float x, float y, float width, float height, const GXColor* color);
void QC_QUTFader_destroy(QUTFader* fader);

// Consoles and the overlay printer.
ConsoleManager* QC_consoleList();
void QC_drawConsoles(ConsoleManager* manager, int32_t wait);
QUTConsole* QC_QUTConsole_systemConsole();
QUTConsole* QC_QUTConsole_debugConsole();
void QC_QUTConsole_clear(QUTConsole* console);
void QC_QUTConsole_outputLines(QUTConsole* console, int32_t n);
// Takes a started va_list. After the call the caller must not read more arguments from it, just
// end it with va_end.
void QC_QUTConsole_vprint(QUTConsole* console, const char* format, va_list args);
void QC_QUTConsole_scroll(QUTConsole* console, int32_t n);
void QC_QUTConsole_scrollUpPage(QUTConsole* console);
void QC_QUTConsole_scrollDownPage(QUTConsole* console);
int32_t QC_QUTConsole_lineOffset(QUTConsole* console);
int32_t QC_QUTConsole_usedLines(QUTConsole* console);
int32_t QC_QUTConsole_visibleLines(QUTConsole* console);
// The flags travel as one integer, so a caller that wants to change a single bit should read
// QC_QUTConsole_output first and write the combined value back.
void QC_QUTConsole_setOutput(QUTConsole* console, int32_t flags);
int32_t QC_QUTConsole_output(QUTConsole* console);
void QC_QUTConsole_setPosition(QUTConsole* console, int32_t x, int32_t y);
int32_t QC_QUTConsole_positionX(QUTConsole* console);
void QC_QUTConsole_setVisible(QUTConsole* console, int32_t flag);
uint8_t QC_QUTConsole_isVisible(QUTConsole* console);
OverlayPrinter* QC_overlayPrinter();
void QC_overlayPrinter_setVisible(OverlayPrinter* printer, int32_t flag);
#if defined(__GNUC__)
// Lets the compiler check the arguments against the format: the format string is parameter 4 and
// the values to print start at parameter 5, counted from 1. Adding or moving a parameter means
// changing both numbers.
__attribute__((format(printf, 4, 5)))
#endif
int32_t
debug_print_at(int32_t x, int32_t y, int32_t frames, const char* format, ...);

// The exception report.
QUTException* QC_QUTException_instance();
void QC_QUTException_useAllPads(QUTException* exception);
void QC_QUTException_setPad(QUTException* exception, QUTGamePad* pad);
uint8_t QC_QUTException_padConfigured(QUTException* exception);
// Both masks are written through pointers, so the caller supplies two uint32_t variables.
uint8_t QC_QUTException_readPad(QUTException* exception, uint32_t* pressed, uint32_t* held);
void QC_QUTException_setMapFile(const char* name);
// The result has the same type as the argument, so it can be handed straight back to this
// function.
QUTExceptionCallback QC_QUTException_setUserCallback(QUTExceptionCallback callback);
QUTExceptionCallback QC_QUTException_setReportCallback(QUTExceptionCallback callback);
void QC_waitMilliseconds(int32_t milliseconds);

// Pads.
void QC_QUTGamePad_read();
uint8_t QC_QUTGamePad_recalibrate(uint32_t mask);
// There is no length argument, so the caller alone is responsible for a destination with enough
// room.
void QC_QUTGamePad_copyAllStatus(void* destination);
const PADStatusRecord* QC_QUTGamePad_status(int32_t port);
// The auto-repeat button mask of a port (0 for a port out of range).
uint32_t QC_QUTGamePad_repeatMask(int32_t port);
void* QC_QUTGamePad_copyStatus(void* destination, int32_t port);
// The readers from here on take no port, unlike the status and repeat calls above.
uint32_t QC_QUTGamePad_held();
uint32_t QC_QUTGamePad_triggered();
int8_t QC_QUTGamePad_error();
uint16_t QC_QUTGamePad_mainStickAngle();
float QC_QUTGamePad_mainStickValue();
uint16_t QC_QUTGamePad_cStickAngle();
float QC_QUTGamePad_cStickValue();
