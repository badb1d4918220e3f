#include "scene/mesh_load.h"

#include <sys/stat.h>

#include <cstdio>
#include <string_view>
#include <vector>

#include "archive/protected_access.h"
#include "platform/debug_output.h"
#include "platform/file_io.h"
#include "platform/run_failures.h"
#include "scene/mesh_cache.h"
#include "scene/mesh_obj.h"

namespace kelm {

namespace {

enum class ReadResult { Ok, CannotOpen, TooLarge, Failed };

// One block read of a plain file of known size.
ReadResult readFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& out) {
    out.clear();
    std::FILE* f = openRegularFileStream(path);
    if (!f) return ReadResult::CannotOpen;
    struct stat st {};
    if (::fstat(::fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(f);
        return ReadResult::CannotOpen;
    }
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        std::fclose(f);
        return ReadResult::TooLarge;
    }
    out.resize(static_cast<std::size_t>(st.st_size));
    const std::size_t got = out.empty() ? 0 : std::fread(out.data(), 1, out.size(), f);
    // A file that changed size while being read is taken as far as it went.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        out.clear();
        return ReadResult::Failed;
    }
    out.resize(got);
    return ReadResult::Ok;
}

std::string_view asText(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool readCache(const std::string& path, bool extracted, Mesh& mesh) {
    protectedAccess(path, "rb");
    std::string problem;
    const bool read = readMeshCache(path, mesh, problem);
    // What was extracted goes, usable or not; a file that lay there stays.
    if (extracted) deleteExtractedCopy(path);
    if (read) return true;
    warningOutput("Mesh cache: " + path + ": " + problem + "; parsing the OBJ file instead\n");
    return false;
}

void writeCache(const std::string& path, const Mesh& mesh, MeshLoadReport& report) {
    std::vector<std::uint8_t> bytes;
    std::string problem;
    if (!encodeMeshCache(mesh, bytes, problem)) {
        warningOutput("Mesh cache: " + path + " not written: " + problem + "\n");
        return;
    }
    // Something that is not a regular file (a link, a FIFO) was refused and
    // said; the cache is not put in its place.
    if (protectedAccess(path, "wb").failureReported) return;
    // Written beside and renamed into place: a run cut short never leaves half a cache.
    report.cacheWritten = writeFileAtomically(path, bytes.data(), bytes.size());
    if (!report.cacheWritten) warningOutput("Mesh cache: cannot write " + path + "\n");
}

}  // namespace

bool readMeshCache(const std::string& path, Mesh& mesh, std::string& problem) {
    std::string why;
    std::FILE* f = openRegularFileStream(path, &why);
    if (!f) {
        problem = "cannot be opened: " + why;
        return false;
    }
    struct stat st {};
    bool ok = false;
    if (::fstat(::fileno(f), &st) != 0 || !S_ISREG(st.st_mode))
        problem = "cannot be opened";
    else if (static_cast<std::uint64_t>(st.st_size) > kMeshCacheMaxBytes)
        problem = "is larger than 1 GiB";
    else
        ok = readMeshCacheFile(f, static_cast<std::size_t>(st.st_size), mesh, problem);
    std::fclose(f);
    return ok;
}

std::string meshCachePath(const std::string& objPath) {
    // Only a "." in the file's own name starts an extension: "../ball" keeps
    // its dots and becomes "../ball.mesh".
    const std::size_t slash = objPath.find_last_of("/\\");
    const std::size_t dot = objPath.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return objPath + ".mesh";
    return objPath.substr(0, dot) + ".mesh";
}

Mesh loadMesh(const std::string& objPath, const std::string& mtlPath, MeshLoadReport& report) {
    report = MeshLoadReport{};
    report.cachePath = meshCachePath(objPath);
    report.cacheExtracted = protectedAccess(report.cachePath, "rb").extracted;

    Mesh mesh;
    if (fileExists(report.cachePath)) {
        if (readCache(report.cachePath, report.cacheExtracted, mesh)) {
            report.fromCache = true;
            return mesh;
        }
        report.cacheBroken = true;
    }

    std::vector<std::uint8_t> text;
    if (!mtlPath.empty()) {
        const ReadResult read = readFile(mtlPath, kMeshTextMaxBytes, text);
        if (read == ReadResult::Ok) {
            mesh.materials = parseMtlText(asText(text));
            report.mtlRead = true;
        } else if (read == ReadResult::TooLarge) {
            warningOutput("Mesh: " + mtlPath + " is larger than 256 MiB; no materials\n");
        }
    }

    const ReadResult read = readFile(objPath, kMeshTextMaxBytes, text);
    // Without the OBJ the mesh is empty, and no cache is written: an empty one
    // would hide the file from every later run once it is there.
    if (read != ReadResult::Ok) {
        const char* why = read == ReadResult::TooLarge ? " is larger than 256 MiB; not read\n"
                          : read == ReadResult::Failed ? " could not be read\n"
                                                       : ": neither it nor its cache could be read; the mesh is empty\n";
        reportFileFailure(objPath, "Mesh: " + objPath + why);
        return mesh;
    }
    Mesh parsed = parseObjText(asText(text));
    parsed.materials = std::move(mesh.materials);
    mesh = std::move(parsed);
    report.objRead = true;
    writeCache(report.cachePath, mesh, report);
    return mesh;
}

bool loadMeshAgain(const std::string& objPath, const std::string& mtlPath, const std::string& changed, Mesh& mesh,
                   MeshLoadReport& report, std::string& problem) {
    report = MeshLoadReport{};
    report.cachePath = meshCachePath(objPath);
    if (changed == report.cachePath) {
        const ProtectedAccessResult access = protectedAccess(report.cachePath, "rb");
        report.cacheExtracted = access.extracted;
        if (access.openable) {
            Mesh cached;
            const bool read = readMeshCache(report.cachePath, cached, problem);
            if (access.extracted) deleteExtractedCopy(report.cachePath);
            if (!read) {
                report.cacheBroken = true;
                problem = report.cachePath + ": " + problem;
                return false;
            }
            report.fromCache = true;
            mesh = std::move(cached);
            return true;
        }
        // No cache any more: the OBJ file, as a start would take it.
    }
    std::vector<std::uint8_t> text;
    std::vector<MeshMaterial> materials;
    if (!mtlPath.empty()) {
        if (readFile(mtlPath, kMeshTextMaxBytes, text) != ReadResult::Ok) {
            problem = mtlPath + ": cannot be read, or is larger than 256 MiB";
            return false;
        }
        materials = parseMtlText(asText(text));
        report.mtlRead = true;
    }
    const ReadResult read = readFile(objPath, kMeshTextMaxBytes, text);
    if (read != ReadResult::Ok) {
        problem = objPath + (read == ReadResult::TooLarge ? ": larger than 256 MiB" : ": cannot be read");
        return false;
    }
    Mesh parsed = parseObjText(asText(text));
    report.objRead = true;
    if (parsed.groups.empty()) {
        problem = objPath + ": holds no faces";
        return false;
    }
    parsed.materials = std::move(materials);
    writeCache(report.cachePath, parsed, report);
    mesh = std::move(parsed);
    return true;
}

Mesh loadMesh(const std::string& objPath, const std::string& mtlPath) {
    MeshLoadReport report;
    return loadMesh(objPath, mtlPath, report);
}

}  // namespace kelm
