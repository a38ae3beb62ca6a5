// Wavefront OBJ exchange of one geometry template: one object per side, the file's y axis the
// template's height.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "Game_Map.h"

// The OBJ text of a template, CR LF lines: per side "o <side>", "v" lines of -x, z, y, "vt" lines of
// s, t, "s off", and an "f a/a/ b/b/ c/c/ d/d/" line per complete quad, numbered from 1 across the file.
std::string TemplateToObj(const TBlockGeometryTemplate& t);

struct TObjImport {
    std::u16string FaceText;                 // all five sides, for ImportObjectFromText
    std::vector<std::u16string> Unrecognised;  // object names that are no side, once each, sorted
};

// Reads an OBJ file's text line by line: the k-th "v" and the k-th "vt" line make vertex record k; "f"
// lines of an object whose name (cut before its first ".") is a side name append their four corners
// (vertex and texture numbers, 1-based, read by position within "v/vt/vn") to that side. FileFormatError
// naming the file, the line and the corner or value for a bad "v" or "vt" line, a face of other than
// four corners, a vertex number beyond the "v" lines or a texture number beyond the "vt" lines read so
// far, or a side of more than 4 x MaxTemplateQuads vertices; and naming the file when no face of a side
// was found at all.
TObjImport ReadObjTemplate(std::string_view bytes, const std::u16string& fileName);

// The largest OBJ file read: several times the text of the largest template, whose five sides of
// MaxTemplateQuads quads take about 12 MiB written with a position, texture and normal line a corner.
inline constexpr FileCap ObjFileCap{uint64_t{64} << 20, "an OBJ file"};
// ReadObjTemplate of the file, read whole within ObjFileCap, its messages naming the file without its
// folder; FileIOError when it cannot be read or is larger.
TObjImport ReadObjTemplateFile(const std::filesystem::path& file);

// "objects not recognized: " and every name followed by a line break.
std::u16string UnrecognisedObjectsMessage(const std::vector<std::u16string>& names);
