// The byte streams: error codes and texts, the file stream's open modes and positions, the
// memory stream's growth and bounds, and the atomic save's temporary file.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "platform/os/atomic_save.h"
#include "fileio/file_stream_io.h"
#include "fileio/memory_stream_io.h"
#include "support/temp_dir.h"

namespace
{

// The base class's text composition, reached through the memory stream.
struct ErrorTextCase {
    DWORD code;
    const char *text;
};

// Each code maps to a fixed sentence. The sentences that mention a stream embed the name passed to
// SetError in quotes. The last three codes in the table share the same generic sentence.
TEST(StreamErrors, TextsOfEveryCode)
{
    const ErrorTextCase cases[] = {
        {0x00000000, "No error occured."},
        {0x896703EA, "Invalid arguments passed to this function."},
        {0x896707D1,
         "An invalid, or partially invalid pointer, intended for reading from, was passed to this function."},
        {0x896707D2, "An invalid, or partially invalid pointer, intended for writing to, was passed to this function."},
        {0x89670BB9, "No file is currently open, or ready for processing."},
        {0x89670BBA, "A stream from the location 'scenes/a.iwf' is currently already open within this object instance. "
                     "You must close this stream first."},
        {0x89670BBB, "Failed to open the specified stream 'scenes/a.iwf'."},
        {0x89670BBC, "Failed to seek to specified position within the stream 'scenes/a.iwf'."},
        {0x896703E8, "A generic or unknown error occured whilst processing the stream 'scenes/a.iwf'."},
        {0x89670BB8, "A generic or unknown error occured whilst processing the stream 'scenes/a.iwf'."},
        {0x896707D0, "A generic or unknown error occured whilst processing the stream 'scenes/a.iwf'."},
    };
    CZNMemoryStreamIO stream;
    for (const auto &c : cases) {
        // Passing -1 as the second argument adds no operating-system sentence; the next test
        // passes ENOENT there to get one.
        stream.SetError(c.code, -1, "scenes/a.iwf");
        EXPECT_EQ(stream.GetLastErrorCode(), c.code);
        // On a mismatch, std::hex prints the failing code in hexadecimal next to the message.
        EXPECT_STREQ(stream.GetErrorText(), c.text) << std::hex << c.code;
    }
    // ClearError leaves an empty text, while SetError with code 0 gives "No error occured.", so
    // the two ways of reaching code 0 read differently.
    stream.ClearError();
    EXPECT_EQ(stream.GetLastErrorCode(), 0u);
    EXPECT_STREQ(stream.GetErrorText(), "");
}

TEST(StreamErrors, SystemSentenceAndLongNames)
{
    CZNMemoryStreamIO stream;
    // A real errno value appends a second sentence quoting std::strerror of that value.
    stream.SetError(0x89670BBB, ENOENT, "x.iwf");
    EXPECT_EQ(std::string(stream.GetErrorText()),
              std::string("Failed to open the specified stream 'x.iwf'. The operating system provided this additional "
                          "information : '") +
                  std::strerror(ENOENT) + "'.");

    // A 3000-character name cannot fit, so the composed text is cut to 1023 characters.
    std::string longName(3000, 'n');
    stream.SetError(0x89670BBC, ENOENT, longName.c_str());
    EXPECT_EQ(std::strlen(stream.GetErrorText()), 1023u);
    // rfind with a start of 0 is a starts-with test: the cut drops the end of the text and keeps
    // the sentence's opening.
    EXPECT_EQ(std::string(stream.GetErrorText()).rfind("Failed to seek", 0), 0u);
}

TEST(FileStream, OpenModes)
{
    ZnTempDir dir;
    std::string path = dir.File("a.bin");

    CZNFileStreamIO missing;
    // A missing file opened for reading gives the generic code 0x89670BB8, not the open-failure
    // code 0x89670BBB that the missing-folder create further down gives.
    EXPECT_FALSE(missing.Open(path.c_str(), ZNSTREAM_READ));
    EXPECT_EQ(missing.GetLastErrorCode(), 0x89670BB8u);
    EXPECT_FALSE(missing.Open(dir.Path().c_str(), ZNSTREAM_READ)) << "a folder is not a file";
    EXPECT_EQ(missing.GetLastErrorCode(), 0x89670BB8u);
    // A null path is reported as invalid arguments, not as a failed open.
    EXPECT_FALSE(missing.Open(nullptr, ZNSTREAM_READ));
    EXPECT_EQ(missing.GetLastErrorCode(), 0x896703EAu);

    {
        // The block ends the stream's life, so the bytes are on disk before ZnReadFile reads them
        // back.
        CZNFileStreamIO out(path.c_str(), ZNSTREAM_WRITE | ZNSTREAM_CREATE);
        ASSERT_TRUE(out.IsOpen());
        EXPECT_STREQ(out.GetName(), path.c_str());
        EXPECT_TRUE(out.Write("abcdef", 6));
    }
    EXPECT_EQ(ZnReadFile(path), "abcdef");

    { // Write alone on an existing file appends, even after a seek.
        CZNFileStreamIO out(path.c_str(), ZNSTREAM_WRITE);
        ASSERT_TRUE(out.IsOpen());
        // The seek succeeds, yet the following write still lands after "abcdef".
        EXPECT_TRUE(out.SeekTo(0));
        EXPECT_TRUE(out.Write("gh", 2));
    }
    EXPECT_EQ(ZnReadFile(path), "abcdefgh");

    { // Write and create truncates.
        CZNFileStreamIO out(path.c_str(), ZNSTREAM_WRITE | ZNSTREAM_CREATE);
        EXPECT_TRUE(out.Write("xy", 2));
    }
    EXPECT_EQ(ZnReadFile(path), "xy");

    { // Read and write of an existing file keeps its contents.
        // ZNSTREAM_READWRITE honours the seek: byte 1 of "xy" is replaced, giving "xZ".
        CZNFileStreamIO both(path.c_str(), ZNSTREAM_READWRITE);
        ASSERT_TRUE(both.IsOpen());
        EXPECT_TRUE(both.SeekTo(1));
        EXPECT_TRUE(both.Write("Z", 1));
    }
    EXPECT_EQ(ZnReadFile(path), "xZ");

    CZNFileStreamIO in(path.c_str(), ZNSTREAM_READ);
    ASSERT_TRUE(in.IsOpen());
    // A second Open on an open stream fails and leaves the first file open, as the Close below
    // shows.
    EXPECT_FALSE(in.Open(path.c_str(), ZNSTREAM_READ));
    EXPECT_EQ(in.GetLastErrorCode(), 0x89670BBAu);
    EXPECT_NE(std::string(in.GetErrorText()).find("'" + path + "'"), std::string::npos);
    in.Close();
    EXPECT_FALSE(in.IsOpen());
    // After Close, the name is cleared to nullptr rather than to an empty string.
    EXPECT_EQ(in.GetName(), nullptr);

    CZNFileStreamIO bad;
    // The folders under the temporary directory do not exist, so even a create cannot make the
    // file.
    std::string nowhere = dir.File("no/such/folder/x.iwf");
    EXPECT_FALSE(bad.Open(nowhere.c_str(), ZNSTREAM_WRITE | ZNSTREAM_CREATE));
    EXPECT_EQ(bad.GetLastErrorCode(), 0x89670BBBu);
    std::string expected = "Failed to open the specified stream '" + nowhere + "'.";
    // The text starts with the open-failure sentence and then carries the operating system's
    // sentence, checked on the next line.
    EXPECT_EQ(std::string(bad.GetErrorText()).rfind(expected, 0), 0u);
    EXPECT_NE(std::string(bad.GetErrorText()).find("The operating system provided this additional information"),
              std::string::npos);
}

TEST(FileStream, ReadsPositionsAndEnd)
{
    ZnTempDir dir;
    std::string path = dir.File("r.bin");
    ZnWriteFile(path, "0123456789");
    CZNFileStreamIO in(path.c_str(), ZNSTREAM_READ);
    ASSERT_TRUE(in.IsOpen());
    // GetLength works on a stream opened only for reading and does not move the position; the read
    // below still starts at 0.
    EXPECT_EQ(in.GetLength(), 10);
    char buffer[16] = {};
    EXPECT_EQ(in.Read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(in.Tell(), 4);
    // Seek returns the new absolute position: 10 - 3 = 7, then 7 + 1 = 8 on the next line.
    EXPECT_EQ(in.Seek(-3, ZNSEEK_END), 7);
    EXPECT_EQ(in.Seek(1, ZNSEEK_CUR), 8);
    // From position 8 of 10 bytes, only 2 can be read. A short read sets no error.
    EXPECT_EQ(in.Read(buffer, 16), 2u) << "a short read at the end";
    EXPECT_EQ(in.GetLastErrorCode(), 0u);
    // Reading at the end returns 0 without an error code, and IsEOF reports the end afterwards.
    EXPECT_EQ(in.Read(buffer, 4), 0u);
    EXPECT_EQ(in.GetLastErrorCode(), 0u) << "the end is no error";
    EXPECT_TRUE(in.IsEOF());
    // Origin 7 is none of the known origins, so the call is rejected as invalid arguments before
    // any seek.
    EXPECT_EQ(in.Seek(0, 7), -1);
    EXPECT_EQ(in.GetLastErrorCode(), 0x896703EAu);
    // A target of -20 from the start lies before byte 0, which is a seek failure with its own
    // code.
    EXPECT_EQ(in.Seek(-20, ZNSEEK_SET), -1);
    EXPECT_EQ(in.GetLastErrorCode(), 0x89670BBCu);
    // SeekTo clamps to 0, whereas Seek with a negative absolute target fails.
    EXPECT_TRUE(in.SeekTo(-5)) << "a negative position is taken as 0";
    EXPECT_EQ(in.Tell(), 0);
    EXPECT_EQ(in.Read(nullptr, 4), 0u);
    // Writing to a read-only file stream fails with the generic code, not the invalid-arguments
    // code.
    EXPECT_FALSE(in.Write("x", 1)) << "a file opened for reading refuses writes";
    EXPECT_EQ(in.GetLastErrorCode(), 0x896703E8u);
}

TEST(FileStream, TextLines)
{
    ZnTempDir dir;
    std::string path = dir.File("t.txt");
    {
        // ZNSTREAM_TEXT is the flag both WriteString and ReadString are used with here.
        CZNFileStreamIO out(path.c_str(), ZNSTREAM_WRITE | ZNSTREAM_CREATE | ZNSTREAM_TEXT);
        EXPECT_TRUE(out.WriteString("first\n"));
        EXPECT_TRUE(out.WriteString("second"));
        EXPECT_FALSE(out.WriteString(nullptr));
        EXPECT_EQ(out.GetLastErrorCode(), 0x896703EAu);
    }
    CZNFileStreamIO in(path.c_str(), ZNSTREAM_READ | ZNSTREAM_TEXT);
    char line[32];
    // ReadString keeps the line's newline, the way fgets does.
    EXPECT_TRUE(in.ReadString(line, sizeof line));
    EXPECT_STREQ(line, "first\n");
    // A size of 4 leaves room for 3 characters and the terminator, so only "sec" comes back and
    // "ond" stays for the next call.
    EXPECT_TRUE(in.ReadString(line, 4));
    EXPECT_STREQ(line, "sec");
    EXPECT_TRUE(in.ReadString(line, sizeof line));
    EXPECT_STREQ(line, "ond");
    // Reading at the end still returns true, with an empty text, so callers cannot use the return
    // value to detect the end.
    EXPECT_TRUE(in.ReadString(line, sizeof line));
    EXPECT_STREQ(line, "") << "at the end: true with an empty text";
    // A buffer size of 0 is refused as invalid arguments.
    EXPECT_FALSE(in.ReadString(line, 0));
    EXPECT_EQ(in.GetLastErrorCode(), 0x896703EAu);
}

TEST(FileStream, LengthsAndPositionsBeyondFourGiB)
{
    ZnTempDir dir;
    std::string path = dir.File("big.bin");
    CZNFileStreamIO io(path.c_str(), ZNSTREAM_WRITE | ZNSTREAM_CREATE | ZNSTREAM_READWRITE);
    ASSERT_TRUE(io.IsOpen());
    // 5 GiB + 7 = 5368709127, above 2^32, so any 32-bit length or position would wrap and fail
    // these checks.
    const int64_t big = (int64_t(5) << 30) + 7;
    // SetLength extends the file without writing data; the test never writes past byte 0.
    ASSERT_TRUE(io.SetLength(big)); // sparse
    EXPECT_EQ(io.GetLength(), big);
    EXPECT_EQ(io.Seek(big - 3, ZNSEEK_SET), big - 3);
    EXPECT_EQ(io.Tell(), big - 3);
    // One byte before the end of 5368709127 bytes is 5368709126.
    EXPECT_EQ(io.Seek(-1, ZNSEEK_END), big - 1);
    // Shrinking works on the same large file, back to 4 bytes.
    EXPECT_TRUE(io.SetLength(4));
    EXPECT_EQ(io.GetLength(), 4);
}

TEST(FileStream, WriteErrorsShowAtFlushAndClose)
{
    // On Linux, /dev/full opens and accepts writes, but every write that reaches it fails for lack
    // of space.
    CZNFileStreamIO full("/dev/full", ZNSTREAM_WRITE | ZNSTREAM_CREATE);
    ASSERT_TRUE(full.IsOpen());
    EXPECT_TRUE(full.Write("0123456789", 10)) << "still in the runtime's buffer";
    // The buffered bytes reach the device only on Flush, which is where the failure is reported.
    EXPECT_FALSE(full.Flush());
    EXPECT_EQ(full.GetLastErrorCode(), 0x896703E8u);
    EXPECT_NE(std::string(full.GetErrorText()).find("'/dev/full'"), std::string::npos);
    // A failed Flush leaves the stream open and still accepting buffered writes.
    EXPECT_TRUE(full.Write("0123456789", 10));
    // Close flushes the second write, records that failure as the error code, and closes the
    // stream regardless.
    full.Close();
    EXPECT_EQ(full.GetLastErrorCode(), 0x896703E8u);
    EXPECT_FALSE(full.IsOpen());
}

TEST(Streams, ClosedStreamsRefuseEverything)
{
    CZNFileStreamIO file;
    CZNMemoryStreamIO memory;
    // Both streams are driven through base-class pointers, so the refusals are checked through the
    // virtual calls.
    CZNStreamIO *streams[] = {&file, &memory};
    for (CZNStreamIO *s : streams) {
        char byte = 0;
        EXPECT_FALSE(s->IsOpen());
        EXPECT_EQ(s->Read(&byte, 1), 0u);
        EXPECT_EQ(s->GetLastErrorCode(), 0x89670BB9u);
        s->ClearError();
        EXPECT_FALSE(s->Write(&byte, 1));
        EXPECT_EQ(s->GetLastErrorCode(), 0x89670BB9u);
        s->ClearError();
        EXPECT_EQ(s->Seek(0, ZNSEEK_SET), -1);
        EXPECT_EQ(s->GetLastErrorCode(), 0x89670BB9u);
        // SeekTo and SetLength only return false on a closed stream, while Flush returns true
        // because there is nothing to flush.
        EXPECT_FALSE(s->SeekTo(0));
        EXPECT_FALSE(s->SetLength(0));
        EXPECT_TRUE(s->Flush());
        s->Close(); // closing a closed stream does nothing
    }
    // A closed file stream reports -1 for both its position and its length.
    EXPECT_EQ(file.Tell(), -1);
    EXPECT_EQ(file.GetLength(), -1);
    // A memory stream reports the fixed name "Memory Buffer" even when nothing is open.
    EXPECT_STREQ(memory.GetName(), "Memory Buffer");
}

TEST(MemoryStream, ReadsBorrowedBlockInPlace)
{
    BYTE block[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // The last argument false borrows the caller's block instead of copying it, so GetBuffer
    // returns that same pointer.
    CZNMemoryStreamIO in(block, sizeof block, ZNSTREAM_READ, false);
    ASSERT_TRUE(in.IsOpen());
    EXPECT_EQ(in.GetBuffer(), block);
    EXPECT_EQ(in.GetLength(), 12);
    ASSERT_TRUE(in.SeekTo(8));
    BYTE out[10] = {};
    // From position 8 in a 12-byte block, 4 bytes remain: values 9 to 12.
    EXPECT_EQ(in.Read(out, 10), 4u) << "10 asked, 4 left";
    EXPECT_EQ(out[0], 9);
    EXPECT_EQ(out[3], 12);
    EXPECT_EQ(in.Tell(), 12);
    EXPECT_TRUE(in.IsEOF());
    EXPECT_EQ(in.Read(out, 1), 0u);
    EXPECT_EQ(in.GetLastErrorCode(), 0u);

    // No seeking past the end of a stream opened for reading, nor before its start.
    EXPECT_EQ(in.Seek(13, ZNSEEK_SET), -1);
    // A failed seek leaves the position where it was, at 12.
    EXPECT_EQ(in.GetLastErrorCode(), 0x89670BBCu);
    EXPECT_EQ(in.Tell(), 12);
    EXPECT_EQ(in.Seek(-13, ZNSEEK_CUR), -1);
    EXPECT_EQ(in.GetLastErrorCode(), 0x89670BBCu);
    EXPECT_EQ(in.Tell(), 12);
    // From the end of 12 bytes, -4 lands on 8. Then +2 from the current position gives 10.
    EXPECT_EQ(in.Seek(-4, ZNSEEK_END), 8) << "origin 2 counts from the end, as for files";
    EXPECT_EQ(in.Seek(2, ZNSEEK_CUR), 10);
    EXPECT_EQ(in.Seek(1, 3), -1) << "unknown origin";
    EXPECT_EQ(in.GetLastErrorCode(), 0x896703EAu);
    EXPECT_EQ(in.Tell(), 10);
    // Neither text call succeeds on this memory stream.
    EXPECT_FALSE(in.ReadString(reinterpret_cast<char *>(out), 4));
    EXPECT_FALSE(in.WriteString("x"));

    // The already-open text uses the memory stream's fixed name in place of a file path.
    EXPECT_FALSE(in.Open(block, 4, ZNSTREAM_READ, false));
    EXPECT_EQ(in.GetLastErrorCode(), 0x89670BBAu);
    EXPECT_STREQ(in.GetErrorText(), "A stream from the location 'Memory Buffer' is currently already open within "
                                    "this object instance. You must close this stream first.");

    // Growing a borrowed block moves the data into a block of the stream's own; the caller's
    // block is neither freed nor resized (ASan would see either).
    ASSERT_TRUE(in.SeekTo(10));
    // The stream was opened with ZNSTREAM_READ, yet it takes this write. Writing 4 bytes at
    // position 10 grows the length from 12 to 10 + 4 = 14.
    EXPECT_TRUE(in.Write("\x63\x64\x65\x66", 4));
    EXPECT_NE(in.GetBuffer(), block);
    EXPECT_EQ(in.GetLength(), 14);
    // The bytes before the write position were copied into the new block.
    EXPECT_EQ(in.GetBuffer()[0], 1);
    EXPECT_EQ(in.GetBuffer()[13], 0x66);
    // block[10] is still 11, so the write at 10 went to the stream's own block, not the caller's.
    EXPECT_EQ(block[10], 11) << "the caller's block is untouched after the move";

    CZNMemoryStreamIO nothing;
    // A null block with a non-zero size is refused as invalid arguments.
    EXPECT_FALSE(nothing.Open(nullptr, 4, ZNSTREAM_READ, false));
    EXPECT_EQ(nothing.GetLastErrorCode(), 0x896703EAu);
}

TEST(MemoryStream, CopiedBlockIsOwned)
{
    std::vector<BYTE> source = {5, 6, 7};
    // With the last argument true, the stream copies the 3 bytes into a block it owns.
    CZNMemoryStreamIO in(source.data(), 3, ZNSTREAM_READ, true);
    ASSERT_TRUE(in.IsOpen());
    EXPECT_NE(in.GetBuffer(), source.data());
    // Changing the source after opening does not reach the stream's copy, so the read below still
    // gives 5.
    source[0] = 99;
    BYTE b = 0;
    EXPECT_EQ(in.Read(&b, 1), 1u);
    EXPECT_EQ(b, 5);
}

TEST(MemoryStream, WritesGrowAndCompact)
{
    // A null block of size 0 opens an empty stream when the flags ask for writing.
    CZNMemoryStreamIO out(nullptr, 0, ZNSTREAM_WRITE, false);
    ASSERT_TRUE(out.IsOpen());
    EXPECT_EQ(out.GetLength(), 0);
    const char twelve[] = "abcdefghijkl";
    EXPECT_TRUE(out.Write(twelve, 12));
    ASSERT_TRUE(out.SeekTo(10));
    // Overwriting from 10 keeps the first 10 bytes and extends the length to 10 + 8 = 18.
    EXPECT_TRUE(out.Write("ABCDEFGH", 8));
    EXPECT_EQ(out.GetLength(), 18);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(out.GetBuffer()), 18), "abcdefghijABCDEFGH");

    // A seek past the end of a writing stream grows it to the target.
    EXPECT_EQ(out.Seek(250000, ZNSEEK_SET), 250000);
    // Unlike the read-only stream above, seeking past the end here succeeds and sets the length to
    // the target.
    EXPECT_EQ(out.GetLength(), 250000);
    EXPECT_TRUE(out.Write("z", 1));
    EXPECT_EQ(out.GetLength(), 250001);

    // Cutting the length 300000 bytes below the capacity compacts the block; the position
    // follows the end.
    std::vector<BYTE> big(400000, 0x5A);
    ASSERT_TRUE(out.SeekTo(0));
    // Writing 400000 bytes from position 0 makes the block hold at least 400000 bytes.
    ASSERT_TRUE(out.Write(big.data(), static_cast<DWORD>(big.size())));
    ASSERT_TRUE(out.SetLength(100000));
    EXPECT_EQ(out.GetLength(), 100000);
    // The position was 400000 after the write and is pulled back to the new end.
    EXPECT_EQ(out.Tell(), 100000);
    // The last byte below the cut keeps its value through the compaction.
    EXPECT_EQ(out.GetBuffer()[99999], 0x5A);
    // A negative length is taken as 0.
    ASSERT_TRUE(out.SetLength(-5));
    EXPECT_EQ(out.GetLength(), 0);
    // Compact succeeds on an open, empty stream.
    EXPECT_TRUE(out.Compact());

    // The caller takes the block over.
    ASSERT_TRUE(out.Write("keep", 4));
    BYTE *taken = out.GetBuffer();
    // Clearing ownership before Close keeps Close from releasing the block, so the caller must
    // free it. This test frees it with std::free.
    out.SetOwnsBuffer(false);
    out.Close();
    EXPECT_EQ(std::string(reinterpret_cast<char *>(taken), 4), "keep");
    std::free(taken);

    // With no read or write flag, no block is made and the stream stays closed, so Compact fails.
    CZNMemoryStreamIO unopened(nullptr, 0, 0, false);
    EXPECT_FALSE(unopened.IsOpen()) << "no flags: no block";
    EXPECT_FALSE(unopened.Compact());
}

TEST(MemoryStream, GrownRangesReadAsZeros)
{
    // The block is reused dirty: fill it, cut it back, then grow it again both ways.
    CZNMemoryStreamIO out(nullptr, 0, ZNSTREAM_WRITE, false);
    std::vector<BYTE> dirty(300, 0xEE);
    // 300 bytes of 0xEE make the block hold stale data beyond any later, shorter length.
    ASSERT_TRUE(out.Write(dirty.data(), static_cast<DWORD>(dirty.size())));
    // Cutting to 10 leaves the stale 0xEE bytes in the block past the new length.
    ASSERT_TRUE(out.SetLength(10));
    // Growth through SetLength must zero bytes 10 to 109 rather than expose the stale bytes.
    ASSERT_TRUE(out.SetLength(110)); // grown by 100 bytes
    for (int i = 10; i < 110; ++i)
        ASSERT_EQ(out.GetBuffer()[i], 0) << "byte " << i;

    ASSERT_TRUE(out.SetLength(20));
    // Growth through a seek past the end must zero the gap from 20 to 199 as well, before the
    // write lands at 200.
    ASSERT_EQ(out.Seek(200, ZNSEEK_SET), 200);
    ASSERT_TRUE(out.Write("x", 1));
    for (int i = 20; i < 200; ++i)
        ASSERT_EQ(out.GetBuffer()[i], 0) << "byte " << i;
    EXPECT_EQ(out.GetBuffer()[200], 'x');
}

} // namespace

namespace
{
// Counts this process's open descriptors on Linux. Any descriptor the iteration itself holds is
// counted alike in every measurement, so comparing two counts is meaningful.
size_t OpenDescriptors()
{
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                             std::filesystem::directory_iterator()));
}
} // namespace

namespace
{
// How a save ends, for a file with one name (written through the descriptor that made the
// temporary file) and for a file with a second name (written in place, from a file in memory).
struct SaveEndingCase {
    // Also becomes the suffix of the instantiated test's name, through the lambda at the end of
    // the file.
    const char *name;
    bool secondName;   // the file is there before, holding "the old bytes", with a hard link to it
    const char *named; // what a writer fills the temporary file with by name
};

// An empty fixture; each case's data comes from GetParam.
class AtomicSaveEndingTest : public ::testing::TestWithParam<SaveEndingCase>
{
};
} // namespace

// Whether a stream commits the save, a writer fills it by name, or nothing is written at all, no
// descriptor stays open, every name shows what was committed and nothing else appears in the
// folder.
TEST_P(AtomicSaveEndingTest, EveryEndingClosesItsFiles)
{
    const SaveEndingCase &c = GetParam();
    ZnTempDir dir;
    const std::string path = dir.File("scene.iwf"), other = dir.File("other.iwf");
    // A hard link gives the file a second name. A commit shows through that name only if the save
    // writes into the existing file rather than putting a new file in its place.
    if (c.secondName) {
        ZnWriteFile(path, "the old bytes");
        std::filesystem::create_hard_link(path, other);
    }
    // The name a commit is read back through: the second one, where there is one.
    const std::string &shown = c.secondName ? other : path;
    // The first ending is compared whole with "streamed" (8 bytes), so a tail left behind by the
    // earlier contents, or a cut write, would show in the comparisons.
    const std::string named = c.named;
    // The baseline is taken before any save or stream exists; the check near the end compares
    // against it after all three endings.
    const size_t before = OpenDescriptors();
    {
        CZNAtomicSave save(path.c_str());
        CZNFileStreamIO stream;
        // OpenForSave opens the stream on the save's temporary file, so the writes below go there
        // and not to the target.
        ASSERT_TRUE(stream.OpenForSave(save));
        EXPECT_TRUE(stream.Write("streamed", 8));
        if (c.secondName) {
            EXPECT_EQ(ZnReadFile(path), "the old bytes") << "nothing reaches the file before the commit";
        }
        // The commit goes through the stream, which still holds the descriptor it wrote with.
        EXPECT_TRUE(stream.CommitSave(save));
    }
    EXPECT_EQ(ZnReadFile(shown), "streamed");
    {
        CZNAtomicSave save(path.c_str());
        ASSERT_TRUE(save.IsReady());
        // This ending writes the temporary file by its path through a separate stream, so the
        // save's own descriptor is not used for the data.
        CZNFileStreamIO byName(save.GetTempPath().c_str(), ZNSTREAM_WRITE | ZNSTREAM_CREATE);
        EXPECT_TRUE(byName.Write(named.data(), static_cast<DWORD>(named.size())));
        // Close comes before Commit so the buffered bytes are in the temporary file when it is
        // committed.
        byName.Close();
        EXPECT_TRUE(save.Commit());
    }
    EXPECT_EQ(ZnReadFile(shown), named);
    {
        CZNAtomicSave save(path.c_str());
        CZNFileStreamIO stream;
        ASSERT_TRUE(stream.OpenForSave(save));
        // No commit: leaving the block destroys the stream and the save, which must drop the
        // temporary file and its descriptor.
        EXPECT_TRUE(stream.Write("dropped", 7));
    }
    // The abandoned write leaves the target with what the second ending committed.
    EXPECT_EQ(ZnReadFile(path), named);
    EXPECT_EQ(OpenDescriptors(), before);
    if (c.secondName) {
        // A count of 2 shows the two names still share one file after both commits.
        EXPECT_EQ(std::filesystem::hard_link_count(path), 2u);
    }
    // Only the target, plus the link where there is one, remains: no temporary file is left
    // behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()),
              c.secondName ? 2 : 1);
}

// The lambda names each instance after the case's name field, giving OneName and
// SecondNameInPlace.
INSTANTIATE_TEST_SUITE_P(AtomicSave, AtomicSaveEndingTest,
                         ::testing::Values(SaveEndingCase{"OneName", false, "named"},
                                           SaveEndingCase{"SecondNameInPlace", true, "a longer named write"}),
                         [](const auto &info) { return std::string(info.param.name); });
