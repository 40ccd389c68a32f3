// The 38 element kinds and the attributes each adds to its base's slots, as
// X-macro lists: the name constants, the slot indexes, the kind descriptors
// and the attribute-map classes are all made from these.
//
// KIVRA_ELEMENT_KINDS(KIND): KIND(bit, ClassPart, "name", BaseClassPart or None)
// KIVRA_SLOTS_<ClassPart>(SLOT): SLOT(identifier, "name", EVariant type), in slot order.
#pragma once

#define KIVRA_ELEMENT_KINDS(KIND)                          \
    KIND(0, Element, "element", None)                      \
    KIND(1, Asset, "asset", Element)                       \
    KIND(2, Transparent, "transparent", Asset)             \
    KIND(3, Node, "node", Transparent)                     \
    KIND(4, Behavior, "behavior", Asset)                   \
    KIND(5, Contract, "contract", Behavior)                \
    KIND(6, Group, "group", Node)                          \
    KIND(7, TimeContext, "timecontext", Group)             \
    KIND(8, Scene, "scene", TimeContext)                   \
    KIND(9, Component, "component", TimeContext)           \
    KIND(10, Model, "model", Node)                         \
    KIND(11, Camera, "camera", Node)                       \
    KIND(12, Light, "light", Node)                         \
    KIND(13, Layer, "layer", Node)                         \
    KIND(14, Material, "material", Transparent)            \
    KIND(15, ImageBase, "imagebase", Asset)                \
    KIND(16, Image, "image", ImageBase)                    \
    KIND(17, SoundBase, "soundbase", Asset)                \
    KIND(18, Music, "music", SoundBase)                    \
    KIND(19, Sound, "sound", SoundBase)                    \
    KIND(20, Video, "video", ImageBase)                    \
    KIND(21, Text, "text", Node)                           \
    KIND(22, Buffer, "buffer", Element)                    \
    KIND(23, ModelBuffer, "modelbuffer", Buffer)           \
    KIND(24, ImageBuffer, "imagebuffer", Buffer)           \
    KIND(25, ScriptBuffer, "scriptbuffer", Buffer)         \
    KIND(26, TextBuffer, "textbuffer", Buffer)             \
    KIND(27, SoundBuffer, "soundbuffer", Buffer)           \
    KIND(28, AnimationTrack, "animationtrack", Element)    \
    KIND(29, CustomEvent, "customevent", None)             \
    KIND(30, CustomFunction, "customfunction", None)       \
    KIND(31, Event, "event", Element)                      \
    KIND(32, EventRef, "eventref", Event)                  \
    KIND(33, AnimateEvent, "animateevent", Event)          \
    KIND(34, Logic, "logic", Asset)                        \
    KIND(35, LogicEvent, "logicevent", Event)              \
    KIND(36, Performance, "performance", None)             \
    KIND(37, Memory, "memory", None)

#define KIVRA_SLOTS_Element(SLOT)                \
    SLOT(globalactive, "globalactive", BOOLEAN) \
    SLOT(active, "active", BOOLEAN)
#define KIVRA_SLOTS_Asset(SLOT)              \
    SLOT(name, "name", STRING)              \
    SLOT(priority, "priority", INT32)       \
    SLOT(timeoffset, "timeoffset", INT32)   \
    SLOT(timeactive, "timeactive", BOOLEAN) \
    SLOT(duration, "duration", INT32)
#define KIVRA_SLOTS_Transparent(SLOT)            \
    SLOT(globalopacity, "globalopacity", FLOAT) \
    SLOT(opacity, "opacity", FLOAT)
#define KIVRA_SLOTS_Node(SLOT)                                    \
    SLOT(pivot, "pivot", VECTOR3)                                \
    SLOT(localtransformdirty, "localtransformdirty", BOOLEAN)    \
    SLOT(rotation, "rotation", VECTOR3)                          \
    SLOT(positionvelocity, "positionvelocity", VECTOR3)          \
    SLOT(scale, "scale", VECTOR3)                                \
    SLOT(rotationorder, "rotationorder", UINT32)                 \
    SLOT(globaltransformdirty, "globaltransformdirty", BOOLEAN)  \
    SLOT(rotationvelocity, "rotationvelocity", VECTOR3)          \
    SLOT(position, "position", VECTOR3)                          \
    SLOT(globaltransform, "globaltransform", MATRIX)             \
    SLOT(localtransform, "localtransform", MATRIX)               \
    SLOT(orientation, "orientation", UINT32)
#define KIVRA_SLOTS_Behavior(SLOT) SLOT(scriptbufref, "scriptbufref", ELEMENTREF)
#define KIVRA_SLOTS_Contract(SLOT)
#define KIVRA_SLOTS_Group(SLOT)
#define KIVRA_SLOTS_TimeContext(SLOT)                    \
    SLOT(pausetime, "pausetime", INT32)                 \
    SLOT(initialplaystate, "initialplaystate", INT32)   \
    SLOT(playmode, "playmode", INT32)                   \
    SLOT(looptime, "looptime", INT32)                   \
    SLOT(time, "time", INT32)                           \
    SLOT(resettime, "resettime", INT32)                 \
    SLOT(offset, "offset", INT32)
#define KIVRA_SLOTS_Scene(SLOT) SLOT(backgroundcolor, "backgroundcolor", COLOR)
#define KIVRA_SLOTS_Component(SLOT) SLOT(slide, "slide", INT32)
#define KIVRA_SLOTS_Model(SLOT)                   \
    SLOT(modelbufref, "modelbufref", ELEMENTREF) \
    SLOT(materials, "materials", ELEMENTREF_ARRAY)
#define KIVRA_SLOTS_Camera(SLOT)                  \
    SLOT(orthographic, "orthographic", BOOLEAN)  \
    SLOT(clipfar, "clipfar", FLOAT)              \
    SLOT(lookatlock, "lookatlock", BOOLEAN)      \
    SLOT(fogtype, "fogtype", UINT8)              \
    SLOT(lookatpoint, "lookatpoint", VECTOR3)    \
    SLOT(fov, "fov", FLOAT)                      \
    SLOT(fogfar, "fogfar", FLOAT)                \
    SLOT(fogenable, "fogenable", BOOLEAN)        \
    SLOT(fogmode, "fogmode", UINT8)              \
    SLOT(fogcolor, "fogcolor", COLOR)            \
    SLOT(clipnear, "clipnear", FLOAT)            \
    SLOT(fognear, "fognear", FLOAT)
#define KIVRA_SLOTS_Light(SLOT)                       \
    SLOT(outerconeangle, "outerconeangle", FLOAT)    \
    SLOT(diffuse, "diffuse", COLOR)                  \
    SLOT(range, "range", FLOAT)                      \
    SLOT(expfade, "expfade", FLOAT)                  \
    SLOT(linearfade, "linearfade", FLOAT)            \
    SLOT(ambient, "ambient", COLOR)                  \
    SLOT(source, "source", UINT8)                    \
    SLOT(brightness, "brightness", FLOAT)            \
    SLOT(specular, "specular", COLOR)                \
    SLOT(innerconeangle, "innerconeangle", FLOAT)
#define KIVRA_SLOTS_Layer(SLOT)                  \
    SLOT(x, "x", FLOAT)                         \
    SLOT(y, "y", FLOAT)                         \
    SLOT(layerheight, "layerheight", FLOAT)     \
    SLOT(transparent, "transparent", BOOLEAN)   \
    SLOT(layerwidth, "layerwidth", FLOAT)       \
    SLOT(color, "color", COLOR)                 \
    SLOT(pivotx, "pivotx", FLOAT)               \
    SLOT(pivoty, "pivoty", FLOAT)               \
    SLOT(border, "border", BOOLEAN)
#define KIVRA_SLOTS_Material(SLOT)                     \
    SLOT(shadetype, "shadetype", UINT8)               \
    SLOT(zbufferwrite, "zbufferwrite", UINT8)         \
    SLOT(textures, "textures", ELEMENTREF_ARRAY)      \
    SLOT(diffuse, "diffuse", COLOR)                   \
    SLOT(specularpower, "specularpower", FLOAT)       \
    SLOT(blendmode, "blendmode", UINT8)               \
    SLOT(specularenable, "specularenable", BOOLEAN)   \
    SLOT(subsetindex, "subsetindex", INT32)           \
    SLOT(emissivepower, "emissivepower", FLOAT)       \
    SLOT(fillmode, "fillmode", UINT8)                 \
    SLOT(ambient, "ambient", COLOR)                   \
    SLOT(specular, "specular", COLOR)                 \
    SLOT(culling, "culling", UINT8)
#define KIVRA_SLOTS_ImageBase(SLOT)                       \
    SLOT(scaleu, "scaleu", FLOAT)                        \
    SLOT(scalev, "scalev", FLOAT)                        \
    SLOT(mappingtype, "mappingtype", UINT8)              \
    SLOT(opacitypropagate, "opacitypropagate", UINT8)    \
    SLOT(remotesource, "remotesource", STRING)           \
    SLOT(pivotu, "pivotu", FLOAT)                        \
    SLOT(pivotv, "pivotv", FLOAT)                        \
    SLOT(mappingmode, "mappingmode", UINT8)              \
    SLOT(rotationuv, "rotationuv", FLOAT)                \
    SLOT(tilingmodehorz, "tilingmodehorz", UINT8)        \
    SLOT(tilingmodevert, "tilingmodevert", UINT8)        \
    SLOT(positionu, "positionu", FLOAT)                  \
    SLOT(positionv, "positionv", FLOAT)                  \
    SLOT(imagebufref, "imagebufref", ELEMENTREF)
#define KIVRA_SLOTS_Image(SLOT)
#define KIVRA_SLOTS_SoundBase(SLOT)                  \
    SLOT(volume, "volume", FLOAT)                   \
    SLOT(mediaduration, "mediaduration", FLOAT)     \
    SLOT(remotesource, "remotesource", STRING)      \
    SLOT(loop, "loop", BOOLEAN)                     \
    SLOT(balance, "balance", FLOAT)
#define KIVRA_SLOTS_Music(SLOT)
#define KIVRA_SLOTS_Sound(SLOT)
#define KIVRA_SLOTS_Video(SLOT)      \
    SLOT(volume, "volume", FLOAT)   \
    SLOT(loop, "loop", BOOLEAN)     \
    SLOT(balance, "balance", FLOAT)
#define KIVRA_SLOTS_Text(SLOT)                                 \
    SLOT(boxwidth, "boxwidth", FLOAT)                         \
    SLOT(textcolor, "textcolor", COLOR)                       \
    SLOT(tracking, "tracking", FLOAT)                         \
    SLOT(size, "size", FLOAT)                                 \
    SLOT(vertalign, "vertalign", UINT8)                       \
    SLOT(leading, "leading", FLOAT)                           \
    SLOT(font, "font", STRING)                                \
    SLOT(renderstyle, "renderstyle", UINT8)                   \
    SLOT(textstring, "textstring", STRING)                    \
    SLOT(backcolor, "backcolor", COLOR)                       \
    SLOT(vertscroll, "vertscroll", FLOAT)                     \
    SLOT(remotestringsource, "remotestringsource", STRING)    \
    SLOT(texttype, "texttype", UINT8)                         \
    SLOT(usebackcolor, "usebackcolor", BOOLEAN)               \
    SLOT(wordwrap, "wordwrap", BOOLEAN)                       \
    SLOT(horzscroll, "horzscroll", FLOAT)                     \
    SLOT(horzalign, "horzalign", UINT8)                       \
    SLOT(boxheight, "boxheight", FLOAT)
#define KIVRA_SLOTS_Buffer(SLOT)                           \
    SLOT(bufferdata, "bufferdata", UINT8_ARRAY)           \
    SLOT(aksourcefilepath, "aksourcefilepath", STRING)    \
    SLOT(bufferindex, "bufferindex", INT32)
#define KIVRA_SLOTS_ModelBuffer(SLOT)      \
    SLOT(modeldata, "modeldata", STRING)  \
    SLOT(boxmax, "boxmax", VECTOR3)       \
    SLOT(boxmin, "boxmin", VECTOR3)
#define KIVRA_SLOTS_ImageBuffer(SLOT)           \
    SLOT(height, "height", INT32)              \
    SLOT(imagedata, "imagedata", STRING)       \
    SLOT(width, "width", INT32)                \
    SLOT(numchannels, "numchannels", UINT8)    \
    SLOT(hasalpha, "hasalpha", BOOLEAN)
#define KIVRA_SLOTS_ScriptBuffer(SLOT)                          \
    SLOT(scripttype, "scripttype", STRING)                     \
    SLOT(scriptdata, "scriptdata", STRING)                     \
    SLOT(customfunctions, "customfunctions", ELEMENTREF_ARRAY) \
    SLOT(customevents, "customevents", ELEMENTREF_ARRAY)       \
    SLOT(scriptname, "scriptname", STRING)                     \
    SLOT(scriptversion, "scriptversion", INT32)
#define KIVRA_SLOTS_TextBuffer(SLOT)
#define KIVRA_SLOTS_SoundBuffer(SLOT)
#define KIVRA_SLOTS_AnimationTrack(SLOT)         \
    SLOT(atkeytime, "atkeytime", INT32_ARRAY)   \
    SLOT(property, "property", STRING)          \
    SLOT(atkeyvalue, "atkeyvalue", FLOAT_ARRAY) \
    SLOT(atkeycount, "atkeycount", INT32)       \
    SLOT(atkeyc1, "atkeyc1", FLOAT_ARRAY)       \
    SLOT(atkeyc2, "atkeyc2", FLOAT_ARRAY)
#define KIVRA_SLOTS_CustomEvent(SLOT)          \
    SLOT(name, "name", STRING)                \
    SLOT(formalname, "formalname", STRING)    \
    SLOT(helpstring, "helpstring", STRING)    \
    SLOT(category, "category", STRING)
#define KIVRA_SLOTS_CustomFunction(SLOT) KIVRA_SLOTS_CustomEvent(SLOT)
#define KIVRA_SLOTS_Event(SLOT)                               \
    SLOT(targetidlist, "targetidlist", ELEMENTREF_ARRAY)     \
    SLOT(class_, "class", STRING)                            \
    SLOT(isbubbly, "isbubbly", BOOLEAN)                      \
    SLOT(name, "name", STRING)                               \
    SLOT(autodelete, "autodelete", BOOLEAN)                  \
    SLOT(activeelementid, "activeelementid", ELEMENTREF)     \
    SLOT(bubbletype, "bubbletype", INT8)                     \
    SLOT(time, "time", FLOAT)                                \
    SLOT(targetid, "targetid", ELEMENTREF)                   \
    SLOT(param1, "param1", VARIANT)                          \
    SLOT(param2, "param2", VARIANT)                          \
    SLOT(global, "global", BOOLEAN)
#define KIVRA_SLOTS_EventRef(SLOT) SLOT(referenceeventarray, "referenceeventarray", ELEMENTREF_ARRAY)
#define KIVRA_SLOTS_AnimateEvent(SLOT) SLOT(tracksarray, "tracksarray", ELEMENTREF_ARRAY)
#define KIVRA_SLOTS_Logic(SLOT)
#define KIVRA_SLOTS_LogicEvent(SLOT) SLOT(resultslist, "resultslist", ELEMENTREF_ARRAY)
#define KIVRA_SLOTS_Performance(SLOT) SLOT(framecount, "framecount", INT32)
#define KIVRA_SLOTS_Memory(SLOT)                                                 \
    SLOT(memdeallocsthisframe, "memdeallocsthisframe", INT32)                   \
    SLOT(membytesdeallocatedthisframe, "membytesdeallocatedthisframe", INT32)   \
    SLOT(memtotalallocs, "memtotalallocs", INT32)                               \
    SLOT(memtotaldeallocs, "memtotaldeallocs", INT32)                           \
    SLOT(memcurrentusage, "memcurrentusage", INT32)                             \
    SLOT(membytesallocatedthisframe, "membytesallocatedthisframe", INT32)       \
    SLOT(memallocsthisframe, "memallocsthisframe", INT32)                       \
    SLOT(memmaxbytesallocedperframe, "memmaxbytesallocedperframe", INT32)       \
    SLOT(memavgdeallocsperframe, "memavgdeallocsperframe", FLOAT)               \
    SLOT(memmaxallocsperframe, "memmaxallocsperframe", INT32)                   \
    SLOT(memavgallocsperframe, "memavgallocsperframe", FLOAT)                   \
    SLOT(membytesdeallocated, "membytesdeallocated", INT32)                     \
    SLOT(membytesallocated, "membytesallocated", INT32)                         \
    SLOT(memtrackingoverhead, "memtrackingoverhead", INT32)

// Names an element may carry only as dynamic attributes.
#define KIVRA_ELEMENT_LEVEL_NAMES(NAME) \
    NAME(xmlref, "xmlref")              \
    NAME(xmlrefactive, "xmlrefactive")  \
    NAME(master, "master")              \
    NAME(xmlid, "xmlid")                \
    NAME(creationorder, "creationorder")
