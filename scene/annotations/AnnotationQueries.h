#pragma once

// Searches over the scan's annotation list and the first-time set-up of an
// annotation placed before its class was chosen. The caller holds the
// list's read access (queries) or write access (initialising) throughout,
// or works on its own copy of the shared pointers.

#include <memory>
#include <string>
#include <vector>

#include "scene/annotations/SceneAnnotation.h"

using SceneAnnotationList = std::vector<std::shared_ptr<SceneAnnotation>>;

// The first annotation whose caption is exactly `caption` (an empty text
// matches an annotation without fields); its index goes to *index when given,
// -1 with an empty result.
std::shared_ptr<SceneAnnotation> findAnnotationByCaption(const SceneAnnotationList& list, const std::wstring& caption,
                                                         int* index);
int findAnnotationIndexByUid(const SceneAnnotationList& list, std::string uid);
// Every photo annotation, in list order, sharing ownership with the list.
std::vector<std::shared_ptr<SceneAnnotationPhoto>> collectPhotoAnnotations(const SceneAnnotationList& list);
// Applies the class to the unfinished annotation at `index` (valid: the
// caller checks) the first time only, and hands its pending photo to the
// class's first photo field. Other kinds are left alone.
void initializeUnfinishedAnnotation(SceneAnnotationList& list, int index, const std::wstring& className,
                                    bool isBuiltIn, const AnnotationFieldList& classFields);
