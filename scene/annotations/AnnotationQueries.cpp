/*
 * Linear searches over the annotation list, and the step that gives an unfinished annotation its
 * class. Empty list entries are tolerated: searches pass over them and the set-up returns without
 * effect.
 */
#include "scene/annotations/AnnotationQueries.h"

std::shared_ptr<SceneAnnotation> findAnnotationByCaption(const SceneAnnotationList& list, const std::wstring& caption,
                                                         int* index)
{
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] && list[i]->getCaption() == caption) {
            if (index != nullptr)
                *index = static_cast<int>(i);
            return list[i];
        }
    }
    if (index != nullptr)
        *index = -1;
    return nullptr;
}

int findAnnotationIndexByUid(const SceneAnnotationList& list, std::string uid)
{
    // The first match wins, and -1 means that no entry has this uid.
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] && list[i]->uid() == uid)
            return static_cast<int>(i);
    return -1;
}

std::vector<std::shared_ptr<SceneAnnotationPhoto>> collectPhotoAnnotations(const SceneAnnotationList& list)
{
    std::vector<std::shared_ptr<SceneAnnotationPhoto>> photos;
    // The cast makes a new shared pointer, so moving it into the result leaves the list's own
    // entry intact.
    for (const auto& annotation : list)
        if (annotation && annotation->type() == SceneAnnotation::Photo)
            if (auto photo = std::dynamic_pointer_cast<SceneAnnotationPhoto>(annotation))
                photos.push_back(std::move(photo));
    return photos;
}

void initializeUnfinishedAnnotation(SceneAnnotationList& list, int index, const std::wstring& className,
                                    bool isBuiltIn, const AnnotationFieldList& classFields)
{
    auto* unfinished = dynamic_cast<SceneAnnotationUnfinished*>(list[std::size_t(index)].get());
    if (unfinished == nullptr || unfinished->initialized)
        return;
    // The class comes first, because the loop below looks for the photo field among the fields it
    // brings.
    unfinished->setClass(className, isBuiltIn, classFields);
    unfinished->initialized = true;
    for (const auto& field : unfinished->fields())
        if (auto* photoField = dynamic_cast<AnnotationFieldPhoto*>(field.get())) {
            // Copies the photo, so the annotation keeps its own; returning here leaves further
            // photo fields untouched.
            photoField->photo = unfinished->photo;
            return;
        }
}
