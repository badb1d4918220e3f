#pragma once
// An import run in a child process, on a thread with a stack deep enough for
// any hierarchy the checks let through, under limits of processor time and
// memory. Assimp's readers are not made for hostile files: whatever one does
// to the child (a crash, a hang, running out of memory), the importer itself
// goes on, says why the file was not imported, and has written nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/kelm-assets/import/import_scene.h"

namespace kelm::assets::import {

// Runs job in a child process on the large stack and hands back its result;
// when the child ends without one, a result whose error begins "cannot import
// SOURCE: " and says how it ended.
ImportResult runIsolated(const std::function<ImportResult()>& job, const std::string& sourcePath);

ImportResult importInChildProcess(std::shared_ptr<const std::vector<std::uint8_t>> bytes, const ImportDesc& desc);

}  // namespace kelm::assets::import
