// The commands of plexif, each taking the arguments after its name and answering the exit code.
// Called once from main's thread.
#pragma once

#include <string>
#include <vector>

namespace plexif
{

int Show(const std::vector<std::string>& args);
int Set(const std::vector<std::string>& args);
int Remove(const std::vector<std::string>& args);
int Thumb(const std::vector<std::string>& args);

} // namespace plexif
