/*
 * Encodes tiny clips with VideoEncoder into a MemorySink, then saves, probes and decodes them to
 * compare with what went in. A clip goes through open, then writeFrame and writeAudio, then
 * finish; only after that are the sink's bytes a complete file. Pictures are plain greys or four
 * coloured quadrants, which show order, orientation and colour. The sound is mostly a chord
 * computed from the sample's number, so a shift in time can be measured. Other tests cover the
 * settings that are refused, the range of qualities and a sink that runs full.
 */
#include "video/video_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/video/ffmpeg_cli.h"
#include "tests/video/memory_sink.h"
#include "tests/video/test_tracks.h"
#include "tests/support/work_dir.h"

// The refusal table names only the fields of each case's VideoFormat.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace kelm {
namespace {

// The chord's own rate, so that decoded samples can be compared with it one by one where nothing
// was resampled.
constexpr int kRate = test::kChordRate;

// An audioRate of 0 makes a video without sound.
VideoSettings smallVideo(const std::string& name, int fps = 24, int audioRate = kRate) {
    VideoSettings s;
    s.fileName = name;
    s.width = 64;
    s.height = 48;
    s.fps = fps;
    s.audioRate = audioRate;
    // Fast enough for a test; the pictures stay exact enough to compare.
    s.format.preset = "ultrafast";
    return s;
}

std::vector<std::uint8_t> solid(const VideoSettings& s, std::uint8_t level) {
    // Three bytes per pixel, all of the same level: 9216 bytes for a 64 x 48 picture.
    return std::vector<std::uint8_t>(static_cast<std::size_t>(s.width) * s.height * 3, level);
}

// Encodes `frames` pictures of level 30 + 40 * index with the chord as sound,
// handed over picture by picture as a render does.
bool encodeClip(VideoEncoder& encoder, const VideoSettings& s, int frames) {
    std::vector<float> sound;
    std::int64_t soundDone = 0;
    for (int f = 0; f < frames; ++f) {
        // The picture is a temporary that lives until the whole call is done, so its pointer holds
        // just long enough. The six levels run from 30 to 230.
        if (!encoder.writeFrame(solid(s, static_cast<std::uint8_t>(30 + 40 * (f % 6))).data())) return false;
        if (s.audioRate <= 0) continue;
        // Counted from the start of the clip and not per picture, so the rounding does not add up.
        // At 44100 Hz and 24 pictures a second the shares are 1837 and 1838 in turn, and 30
        // pictures get exactly 55125.
        const std::int64_t until = static_cast<std::int64_t>(f + 1) * s.audioRate / s.fps;
        sound.clear();
        for (std::int64_t i = soundDone; i < until; ++i) {
            // The same value twice, for left and right: the sound is interleaved stereo.
            sound.push_back(test::chord(i));
            sound.push_back(test::chord(i));
        }
        // The count is in frames, half the number of floats.
        if (!encoder.writeAudio(sound.data(), static_cast<int>(until - soundDone))) return false;
        soundDone = until;
    }
    return encoder.finish();
}

// Quadrants: red top left, green top right, blue bottom left, white bottom right.
const std::uint8_t kQuadrantColours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};

std::vector<std::uint8_t> quadrants(const VideoSettings& s) {
    std::vector<std::uint8_t> picture(static_cast<std::size_t>(s.width) * s.height * 3, 0);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            // The row gives 0 or 2 and the column 0 or 1, in the order of kQuadrantColours. The
            // pixel x = 40, y = 10 of a 64 x 48 picture is in quadrant 1, green.
            const int q = (y >= s.height / 2 ? 2 : 0) + (x >= s.width / 2 ? 1 : 0);
            for (int c = 0; c < 3; ++c)
                picture[(static_cast<std::size_t>(y) * s.width + x) * 3 + c] = kQuadrantColours[q][c];
        }
    return picture;
}

// The colour at each quadrant's centre, away from the edges that chroma
// subsampling blurs, in the picture `index` of `frameCount` decoded ones.
void expectQuadrants(const std::vector<std::uint8_t>& pictures, const VideoSettings& s, int index, int tolerance) {
    const std::size_t frameBytes = static_cast<std::size_t>(s.width) * s.height * 3;
    // Stops here if too few pictures were decoded, as the pointers below would run past the end.
    ASSERT_GE(pictures.size(), (index + 1) * frameBytes);
    const std::uint8_t* frame = pictures.data() + index * frameBytes;
    // For 64 x 48 the centres are at columns 16 and 48 and rows 12 and 36.
    const int xs[2] = {s.width / 4, 3 * s.width / 4};
    const int ys[2] = {s.height / 4, 3 * s.height / 4};
    for (int q = 0; q < 4; ++q) {
        const std::uint8_t* p = frame + (static_cast<std::size_t>(ys[q / 2]) * s.width + xs[q % 2]) * 3;
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(p[c], kQuadrantColours[q][c], tolerance) << "quadrant " << q << " channel " << c;
    }
}

// The top-level boxes of an MP4 or QuickTime file, in order.
std::vector<std::string> topLevelBoxes(const std::vector<std::uint8_t>& file) {
    std::vector<std::string> boxes;
    std::size_t at = 0;
    while (at + 8 <= file.size()) {
        // The sizes are big-endian. The first byte is widened before its shift, since as an int it
        // could run into the sign bit.
        std::uint64_t size = (std::uint64_t(file[at]) << 24) | (file[at + 1] << 16) | (file[at + 2] << 8) | file[at + 3];
        // A size of 1 means that the real one follows the name as a 64-bit number.
        if (size == 1 && at + 16 <= file.size()) {
            size = 0;
            for (int i = 0; i < 8; ++i) size = (size << 8) | file[at + 8 + i];
        }
        boxes.emplace_back(reinterpret_cast<const char*>(&file[at + 4]), 4);
        // A size of 0 means that the box runs to the end of the file, and 1 to 7 cannot be right.
        // Without this stop a 0 would loop forever. The name is already noted by then.
        if (size < 8) break;
        at += size;
    }
    return boxes;
}

TEST(VideoEncoder, EachCodecGoesInTheContainersAndPixelFormatsThatTakeIt) {
    test::ScopedWorkDir dir;
    // The lists are used twice: searched to decide whether a combination should work, and expected
    // word for word in the refusal when it should not.
    struct Codec {
        VideoCodec codec;
        const char* probedName;
        const char* containers;    // the ones that hold it
        const char* pixelFormats;  // the ones it takes, as a refusal says them
    } codecs[] = {
        {VideoCodec::H264, "h264", ".mp4 .mkv .mov", "yuv420p, yuv444p or yuv420p10"},
        {VideoCodec::H265, "hevc", ".mp4 .mkv .mov", "yuv420p, yuv444p or yuv420p10"},
        {VideoCodec::Ffv1, "ffv1", ".mkv", "yuv420p, yuv444p or yuv420p10"},
        {VideoCodec::ProRes, "prores", ".mov", "yuv422p10 or yuv444p10"},
    };
    const PixelFormat formats[] = {PixelFormat::Yuv420p, PixelFormat::Yuv444p, PixelFormat::Yuv420p10,
                                   PixelFormat::Yuv422p10, PixelFormat::Yuv444p10};
    // FFmpeg's ProRes decoder gives 4444 as 12 bits.
    const char* probedFormats[] = {"yuv420p", "yuv444p", "yuv420p10le", "yuv422p10le", "yuv444p10le"};
    int written = 0;
    for (const Codec& codec : codecs)
        for (const char* extension : {".mp4", ".mkv", ".mov"})
            for (int f = 0; f < 5; ++f) {
                const std::string name = std::string("clip-") + nameOf(codec.codec) + "-" + nameOf(formats[f]) + extension;
                SCOPED_TRACE(name);
                VideoSettings s = smallVideo(name);
                s.format.videoCodec = codec.codec;
                s.format.pixelFormat = formats[f];
                // smallVideo sets a preset, which these two codecs refuse. Left in, it would have
                // every one of their cases refused for the wrong reason.
                if (codec.codec == VideoCodec::Ffv1 || codec.codec == VideoCodec::ProRes) s.format.preset.reset();
                const bool container = std::string(codec.containers).find(extension) != std::string::npos;
                // The space and comma around the list let whole names be matched, so that yuv420p
                // is not found inside yuv420p10. A name in the list is followed by a comma or,
                // before "or", by a space.
                const std::string taken = std::string(" ") + codec.pixelFormats + ",";
                const bool pixels = taken.find(std::string(" ") + nameOf(formats[f]) + ",") != std::string::npos ||
                                    taken.find(std::string(" ") + nameOf(formats[f]) + " ") != std::string::npos;
                test::MemorySink sink;
                VideoEncoder encoder;
                std::string error;
                if (!container || !pixels) {
                    EXPECT_FALSE(encoder.open(s, sink, error));
                    // The refusal names what would work.
                    EXPECT_NE(error.find(container ? std::string("takes ") + codec.pixelFormats
                                                   : std::string("goes in ") + codec.containers),
                              std::string::npos)
                        << error;
                    // A refusal comes before the first byte is written.
                    EXPECT_EQ(sink.size(), 0);
                    continue;
                }
                ++written;
                ASSERT_TRUE(encoder.open(s, sink, error)) << error;
                const std::vector<std::uint8_t> picture = quadrants(s);
                for (int i = 0; i < 3; ++i) ASSERT_TRUE(encoder.writeFrame(picture.data())) << encoder.error();
                // The sound of three pictures: 3 * 44100 / 24 is 5512 frames after rounding down,
                // and the buffer's 11025 floats cover them with one to spare.
                std::vector<float> sound(2 * 3 * kRate / 24, 0.1f);
                ASSERT_TRUE(encoder.writeAudio(sound.data(), 3 * kRate / 24)) << encoder.error();
                ASSERT_TRUE(encoder.finish()) << encoder.error();
                sink.saveAs(name);

                EXPECT_EQ(test::streamCount(name, "v"), 1);
                EXPECT_EQ(test::streamCount(name, "a"), 1);
                EXPECT_EQ(test::probeStream(name, "v:0", "codec_name,width,height,pix_fmt,color_space,color_transfer,color_primaries"),
                          std::string("codec_name=") + codec.probedName + "\nwidth=64\nheight=48\npix_fmt=" +
                              (codec.codec == VideoCodec::ProRes && f == 4 ? "yuv444p12le" : probedFormats[f]) +
                              "\ncolor_space=bt709\ncolor_transfer=bt709\ncolor_primaries=bt709\n");
                EXPECT_EQ(test::commandOutput("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                              "stream=nb_read_frames -of csv=p=0 " + name),
                          "3\n");
                EXPECT_EQ(test::probeStream(name, "a:0", "codec_name"), "codec_name=aac\n");
                if (codec.codec == VideoCodec::H265 && std::string(extension) != ".mkv") {
                    // H.265 may also be tagged hev1 in these containers, which QuickTime does not
                    // play.
                    EXPECT_EQ(test::probeStream(name, "v:0", "codec_tag_string"), "codec_tag_string=hvc1\n");
                }
                // The colours survive each pixel format's conversion.
                expectQuadrants(test::decodePictures(name), s, 2, 8);
                // MP4 and QuickTime: the index before the pictures, so a player can start at once.
                if (std::string(extension) != ".mkv") {
                    const std::vector<std::string> boxes = topLevelBoxes(sink.bytes());
                    // front() below needs at least one box. Three is the least a file with ftyp,
                    // moov and mdat can have.
                    ASSERT_GE(boxes.size(), 3u);
                    EXPECT_EQ(boxes.front(), "ftyp");
                    const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
                    const auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
                    // Both have to be found before their order says anything, as find gives end()
                    // for a missing box.
                    EXPECT_TRUE(moov != boxes.end() && mdat != boxes.end() && moov < mdat)
                        << "boxes: " << ::testing::PrintToString(boxes);
                }
            }
    // H.264 and H.265 take three pixel formats in three containers each, FFV1 three in one and
    // ProRes two in one: 23 files. The count guards against table entries that match nothing and
    // so pass as refusals.
    EXPECT_EQ(written, 3 * 3 + 3 * 3 + 3 + 2);
}

TEST(VideoEncoder, EachSoundCodecGoesInTheContainersThatHoldIt) {
    test::ScopedWorkDir dir;
    struct Codec {
        AudioCodec codec;
        const char* probedName;
        const char* containers;
        // The rate expected in the file. Opus runs at 48000 Hz, so the 44100 Hz chord is resampled
        // for it.
        int rate;
        bool lossless;
    } codecs[] = {
        {AudioCodec::Aac, "aac", ".mp4 .mkv .mov", kRate, false},
        {AudioCodec::Opus, "opus", ".mp4 .mkv", 48000, false},
        {AudioCodec::Flac, "flac", ".mkv", kRate, true},
        {AudioCodec::Pcm, "pcm_s24le", ".mkv .mov", kRate, true},
    };
    for (const Codec& codec : codecs)
        for (const char* extension : {".mp4", ".mkv", ".mov"}) {
            const std::string name = std::string("sound-") + nameOf(codec.codec) + extension;
            SCOPED_TRACE(name);
            VideoSettings s = smallVideo(name);
            s.format.audioCodec = codec.codec;
            test::MemorySink sink;
            VideoEncoder encoder;
            std::string error;
            if (std::string(codec.containers).find(extension) == std::string::npos) {
                EXPECT_FALSE(encoder.open(s, sink, error));
                // FLAC has a single container to name. For the other codecs only the start of the
                // advice is checked.
                EXPECT_NE(error.find(std::string("goes in ") + (codec.codec == AudioCodec::Flac ? ".mkv" : "")),
                          std::string::npos)
                    << error;
                // Without sound the same file is fine.
                s.audioRate = 0;
                // The same encoder and sink are used again: a refused open must not keep a later
                // one from working. Without sound the audio codec no longer matters.
                EXPECT_TRUE(encoder.open(s, sink, error)) << error;
                continue;
            }
            ASSERT_TRUE(encoder.open(s, sink, error)) << error;
            ASSERT_TRUE(encodeClip(encoder, s, 30)) << encoder.error();
            sink.saveAs(name);
            EXPECT_EQ(test::probeStream(name, "a:0", "codec_name,sample_rate,channels"),
                      std::string("codec_name=") + codec.probedName + "\nsample_rate=" + std::to_string(codec.rate) +
                          "\nchannels=2\n");
            const std::vector<float> decoded = test::decodeSound(name);
            // Matroska keeps AAC's 1024 priming samples and starts the
            // pictures after them (to its millisecond); MP4 and QuickTime cut
            // them by their edit list. (Opus is resampled: its length only.)
            const std::int64_t lead =
                codec.codec == AudioCodec::Aac && std::string(extension) == ".mkv" ? 1024 : 0;
            // 1.25 s of sound, give or take the last frame's padding.
            const std::size_t frames = decoded.size() / 2 - static_cast<std::size_t>(lead);
            // 1.25 s are 55125 frames at 44100 Hz and 60000 at 48000 Hz.
            EXPECT_GE(frames, static_cast<std::size_t>(codec.rate) * 5 / 4 - 64);
            EXPECT_LT(frames, static_cast<std::size_t>(codec.rate) * 5 / 4 + 1024);
            // Opus ends here: at 48000 Hz its samples no longer line up with the chord's
            // numbering.
            if (codec.rate != kRate) continue;
            // Half a millisecond either way, 22 samples at 44100 Hz, for the times that Matroska
            // rounds to the millisecond.
            EXPECT_NEAR(static_cast<double>(test::soundLead(name, codec.rate)), static_cast<double>(lead),
                        codec.rate / 2000.0);
            // In step with the pictures to the sample; the lossless ones keep
            // 24 bits of it.
            EXPECT_GT(test::chordLevel(decoded, -lead), codec.lossless ? 90.0 : 15.0);
            // The same measure 8 samples off has to come out low. Otherwise a high level above
            // would not prove that the sound is in its right place.
            for (int lag : {-8, 8}) EXPECT_LT(test::chordLevel(decoded, lag - lead), 10.0) << "lag " << lag;
        }
}

TEST(VideoEncoder, TheSoundsBitRateIsTheOneAskedFor) {
    test::ScopedWorkDir dir;
    std::size_t bytes[2] = {};
    const int rates[2] = {64, 320};
    for (int i = 0; i < 2; ++i) {
        VideoSettings s = smallVideo("rate.mkv");
        // The two runs differ only in this rate, and the noise starts from the same state in both.
        s.format.audioBitrateKbps = rates[i];
        test::MemorySink sink;
        VideoEncoder encoder;
        std::string error;
        ASSERT_TRUE(encoder.open(s, sink, error)) << error;
        // A noise the encoder cannot squeeze below the rate.
        std::uint32_t state = 99;
        std::vector<float> noise(2 * 4410);
        for (int block = 0; block < 20; ++block) {
            for (float& v : noise) {
                // Unsigned arithmetic wraps at 2^32, which gives the same sequence of noise on
                // every run.
                state = state * 1664525u + 1013904223u;
                // The upper 24 bits, divided by 2^24, lie from 0 up to but not including 1. Taking
                // off a half centres them on silence.
                v = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
            }
            // 20 blocks of 4410 frames are 88200 frames, two seconds.
            ASSERT_TRUE(encoder.writeAudio(noise.data(), 4410));
        }
        // One plain picture for all that sound, so it adds little to the size that is measured.
        ASSERT_TRUE(encoder.writeFrame(solid(s, 50).data()));
        ASSERT_TRUE(encoder.finish()) << encoder.error();
        bytes[i] = sink.bytes().size();
    }
    // 2 s of sound: 16 kB at 64 kbit/s, 80 kB at 320.
    EXPECT_NEAR(static_cast<double>(bytes[0]), 16000.0, 4000.0);
    EXPECT_NEAR(static_cast<double>(bytes[1]), 80000.0, 12000.0);
}

TEST(VideoEncoder, PicturesComeBackInOrderTheRightWayUpInTheirColours) {
    test::ScopedWorkDir dir;
    // Without sound, so nothing but the pictures is in the file.
    const VideoSettings s = smallVideo("colours.mp4", 24, 0);
    test::MemorySink sink;
    VideoEncoder encoder;
    std::string error;
    ASSERT_TRUE(encoder.open(s, sink, error)) << error;
    const std::uint8_t levels[] = {16, 128, 235};
    for (std::uint8_t level : levels) ASSERT_TRUE(encoder.writeFrame(solid(s, level).data()));
    ASSERT_TRUE(encoder.writeFrame(quadrants(s).data()));
    ASSERT_TRUE(encoder.finish()) << encoder.error();
    sink.saveAs(s.fileName);

    const std::vector<std::uint8_t> pictures = test::decodePictures(s.fileName);
    const std::size_t frameBytes = static_cast<std::size_t>(s.width) * s.height * 3;
    // Exactly four: none dropped and none repeated.
    ASSERT_EQ(pictures.size(), 4 * frameBytes);
    for (int f = 0; f < 3; ++f) {
        double sum = 0;
        for (std::size_t i = 0; i < frameBytes; ++i) sum += pictures[f * frameBytes + i];
        // The levels are over 100 apart, so the average over a picture tells both its order and
        // whether its brightness was kept.
        EXPECT_NEAR(sum / static_cast<double>(frameBytes), levels[f], 2.0) << "frame " << f;
    }
    // All four quadrants differ, so a picture upside down, mirrored or with red and blue exchanged
    // would fail.
    expectQuadrants(pictures, s, 3, 6);
}

TEST(VideoEncoder, SoundStartsWithTheFirstPictureAndLastsAsLongAsThePictures) {
    test::ScopedWorkDir dir;
    // 30 pictures at 24 a second: 1.25 s, 55125 sound frames handed over in
    // shares of 1837 and 1838.
    const VideoSettings s = smallVideo("sound.mp4");
    test::MemorySink sink;
    VideoEncoder encoder;
    std::string error;
    ASSERT_TRUE(encoder.open(s, sink, error)) << error;
    // Hands over the sound in unequal shares that do not fill whole AAC frames, so the encoder has
    // to carry the rest over from call to call.
    ASSERT_TRUE(encodeClip(encoder, s, 30)) << encoder.error();
    sink.saveAs(s.fileName);

    const std::vector<float> decoded = test::decodeSound(s.fileName);
    // Readers may keep the padding of the last AAC frame (1024 samples).
    EXPECT_GE(decoded.size() / 2, 55125u);
    EXPECT_LT(decoded.size() / 2, 55125u + 1024u);
    // Well above the coding noise at the right place; a shift of even a few
    // samples (or the encoder's 1024 priming samples) drowns the tones.
    EXPECT_GT(test::chordLevel(decoded, 0), 15.0);
    // The lags of 1024 stand for priming samples left in or cut twice, those of 8 for a small
    // slip. Each has to lower the level clearly.
    for (int lag : {-1024, -8, 8, 1024}) EXPECT_LT(test::chordLevel(decoded, lag), 10.0) << "lag " << lag;
}

TEST(VideoEncoder, ARateThatAacCannotTakeIsResampledKeepingPitchAndLength) {
    test::ScopedWorkDir dir;
    // 30000 Hz is no AAC rate: the sound goes out at 48000 Hz.
    const VideoSettings s = smallVideo("resampled.mp4", 25, 30000);
    test::MemorySink sink;
    VideoEncoder encoder;
    std::string error;
    ASSERT_TRUE(encoder.open(s, sink, error)) << error;
    // One picture's share of the sound: 30000 / 25 = 1200 frames of two floats. The 25 pictures
    // make one second.
    std::vector<float> tone(2 * 1200);
    for (int f = 0; f < 25; ++f) {
        ASSERT_TRUE(encoder.writeFrame(solid(s, 100).data()));
        // The phase follows the frame's number in the whole clip, so the tone runs on without a
        // jump from one block to the next.
        for (int i = 0; i < 1200; ++i)
            tone[2 * i] = tone[2 * i + 1] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 1000 * (f * 1200 + i) / 30000.0));
        ASSERT_TRUE(encoder.writeAudio(tone.data(), 1200));
    }
    ASSERT_TRUE(encoder.finish()) << encoder.error();
    sink.saveAs(s.fileName);
    EXPECT_EQ(test::probeStream(s.fileName, "a:0", "sample_rate"), "sample_rate=48000\n");
    const std::vector<float> sound = test::decodeSound(s.fileName);
    // One second in has to be one second out: 30000 frames become 48000, less a little for the
    // resampler or plus up to one AAC frame of padding.
    EXPECT_GE(sound.size() / 2, 48000u - 64u);
    EXPECT_LT(sound.size() / 2, 48000u + 1024u);
    // A 1000 Hz tone rises through zero 1000 times a second.
    int rises = 0;
    // Looks at the left channel only, comparing each frame with the one before. At 48000 Hz a
    // period of the tone is 48 frames. The second bound keeps a short result from being read past
    // its end.
    for (std::size_t i = 1; i < 48000 && i < sound.size() / 2; ++i) rises += sound[2 * i - 2] < 0 && sound[2 * i] >= 0;
    EXPECT_NEAR(rises, 1000, 3);
}

TEST(VideoEncoder, SettingsItCannotWriteAreRefusedWithAReason) {
    // The odd width fails because yuv420p keeps one colour sample for each 2 x 2 pixels. In
    // "dir.mkv/clip" the dot belongs to the folder, so the file itself has no extension.
    struct Case {
        const char* name;
        int width;
        VideoFormat format;
        const char* reason;
    } cases[] = {
        {"odd.mp4", 65, {}, "yuv420p needs an even width and height"},
        {"clip.avi", 64, {}, "a render cannot write \".avi\" files: use .mp4, .mkv or .mov"},
        {"clip.webm", 64, {}, "a render cannot write \".webm\" files: use .mp4, .mkv or .mov"},
        {"clip.xyz", 64, {}, "a render cannot write \".xyz\" files"},
        {"clip", 64, {}, "end it in .mp4, .mkv or .mov"},
        {"dir.mkv/clip", 64, {}, "end it in .mp4, .mkv or .mov"},
        {"clip.mp4", 64, {.quality = 52}, "quality runs from 0"},
        {"clip.mp4", 64, {.quality = -1}, "quality runs from 0"},
        {"clip.mp4", 64, {.preset = "warp-speed"}, "there is no preset \"warp-speed\": ultrafast, superfast"},
        {"clip.mkv", 64, {.videoCodec = VideoCodec::Ffv1, .preset = "fast"}, "--preset is for h264 and h265; FFV1 is lossless"},
        {"clip.mov", 64, {.videoCodec = VideoCodec::ProRes, .quality = 20}, "--quality is for h264 and h265; ProRes"},
        {"clip.mkv", 64, {.audioCodec = AudioCodec::Flac, .audioBitrateKbps = 256}, "--audio-bitrate is for aac and opus; FLAC is lossless"},
        {"clip.mkv", 64, {.audioCodec = AudioCodec::Pcm, .audioBitrateKbps = 256}, "--audio-bitrate is for aac and opus; PCM is lossless"},
        {"clip.mp4", 64, {.audioBitrateKbps = 600}, "runs from 32 to 510 kbit/s"},
        {"clip.mp4", 64, {.videoCodec = VideoCodec::Ffv1}, "a .mp4 file cannot hold FFV1 video: FFV1 goes in .mkv"},
        {"clip.mkv", 64, {.videoCodec = VideoCodec::ProRes}, "a .mkv file cannot hold ProRes video: ProRes goes in .mov"},
        {"clip.mov", 64, {.audioCodec = AudioCodec::Opus}, "a .mov file cannot hold Opus sound: Opus goes in .mp4 or .mkv"},
        {"clip.mp4", 64, {.audioCodec = AudioCodec::Pcm}, "a .mp4 file cannot hold PCM sound: PCM goes in .mkv or .mov"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoSettings s = smallVideo(c.name);
        s.width = c.width;
        // Replaces the whole format, including the preset from smallVideo. The cases for FFV1 and
        // ProRes therefore fail for the field they name and not for a leftover preset.
        s.format = c.format;
        test::MemorySink sink;
        VideoEncoder encoder;
        std::string error;
        // check and open have to refuse alike, so that a caller can learn of bad settings before
        // it has a sink.
        EXPECT_FALSE(VideoEncoder::check(s, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // Emptied so that the reason found after open comes from open and not from check.
        error.clear();
        EXPECT_FALSE(encoder.open(s, sink, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // An encoder that did not open refuses pictures as well, and still writes nothing to the
        // sink.
        EXPECT_FALSE(encoder.writeFrame(solid(smallVideo(c.name), 0).data()));
        EXPECT_EQ(sink.size(), 0);
    }
}

TEST(VideoEncoder, TheQualitysWholeRangeIsTaken) {
    test::ScopedWorkDir dir;
    // The smallest quality gives the smallest file, the best the largest.
    std::size_t sizes[3] = {};
    // The two ends of the range and a value between. 52 and -1 are refused in the table above.
    const int qualities[3] = {0, 18, 51};
    for (int i = 0; i < 3; ++i) {
        VideoSettings s = smallVideo("q.mp4", 24, 0);
        s.format.quality = qualities[i];
        test::MemorySink sink;
        VideoEncoder encoder;
        std::string error;
        ASSERT_TRUE(encoder.open(s, sink, error)) << qualities[i] << ": " << error;
        ASSERT_TRUE(encoder.writeFrame(quadrants(s).data()));
        ASSERT_TRUE(encoder.writeFrame(solid(s, 90).data()));
        ASSERT_TRUE(encoder.finish()) << encoder.error();
        sizes[i] = sink.bytes().size();
    }
    // A lower number means better pictures and so more bytes. The strict order also shows that the
    // setting reaches the encoder.
    EXPECT_GT(sizes[0], sizes[1]);
    EXPECT_GT(sizes[1], sizes[2]);
}

TEST(VideoEncoder, AFullDiskFailsTheFileWithTheSystemsReason) {
    // No room at all, room for the header only, room for part of the pictures.
    for (std::size_t room : {std::size_t(0), std::size_t(3000), std::size_t(20000)}) {
        SCOPED_TRACE(room);
        const VideoSettings s = smallVideo("full.mp4");
        // The sink takes this many bytes and then fails like a full disk.
        test::MemorySink sink(room);
        VideoEncoder encoder;
        std::string error;
        std::vector<std::uint8_t> noise(static_cast<std::size_t>(s.width) * s.height * 3);
        std::uint32_t state = 12345;
        // From here on ok stops the run at the first failure, wherever it comes: in open, in a
        // picture or only in finish.
        bool ok = encoder.open(s, sink, error);
        for (int f = 0; ok && f < 60; ++f) {
            // Noise does not compress, so the pictures fill the room quickly.
            for (std::uint8_t& b : noise) {
                // The state carries on from picture to picture, so no two are alike and none can
                // be predicted from the last.
                state = state * 1664525u + 1013904223u;
                b = static_cast<std::uint8_t>(state >> 24);
            }
            ok = encoder.writeFrame(noise.data());
        }
        // Encoders hold data back, so the failure may come only when finish writes out the rest.
        if (ok) ok = encoder.finish();
        EXPECT_FALSE(ok);
        // open gives its reason through its argument, the later calls through the encoder. Either
        // way it has to name the full disk.
        if (error.empty()) error = encoder.error();
        EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
        // finish after a failure must go on failing, so a broken file is never reported as
        // complete.
        EXPECT_FALSE(encoder.finish());
    }
}

}  // namespace
}  // namespace kelm
