/*
 * Picks a scene reader by asking each format in turn whether the stream's content is its own.
 */
#include "fileio/scene_readers.h"

#include "fileio/3ds_import.h"
#include "fileio/iwf_scene.h"
#include "fileio/stream_io.h"
#include "fileio/x_scene.h"

std::unique_ptr<CZNSceneFile> ZnPickSceneReader(CZNStreamIO &stream, const ZNSCENECONTEXT &context)
{
    std::unique_ptr<CZNSceneFile> readers[] = {std::make_unique<CZNIWFScene>(context),
                                               std::make_unique<CZN3DSImport>(context),
                                               std::make_unique<CZNXScene>(context)};
    for (std::unique_ptr<CZNSceneFile> &reader : readers) {
        // Each test starts at byte 0 whatever the previous test left, and the winner gets the
        // stream rewound too.
        stream.SeekTo(0);
        if (reader->IsValidFile(stream)) {
            stream.SeekTo(0);
            return std::move(reader);
        }
    }
    return nullptr;
}
