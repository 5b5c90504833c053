// Numbering of the frames scanned under one prefix.
#pragma once

#include <filesystem>
#include <string>

// Highest n among the descriptors "<prefix>n.nbx" and the frame folders "<prefix>n" in
// D/Img/P (n all digits, within int); 0 when there is none. Counting the folders as well
// keeps a new scan out of an old frame's folder whose descriptor is gone.
int scanHighestFrameNumber(const std::filesystem::path& outputFolder, const std::string& prefix);
