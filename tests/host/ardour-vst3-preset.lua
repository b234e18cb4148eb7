-- Run by ardour-vst3-preset.sh in ardour7-lua: a session on the dummy backend with the VST3
-- plug-in on a track, then a factory preset chosen as from Ardour's preset menu.

AudioEngine:set_backend ("None (Dummy)", "", "")
AudioEngine:start (false)
local session = create_session (os.getenv ("ZUVO_SESSION_DIR"), "preset", 48000)
assert (session, "no session")

local tracks = session:new_audio_track (2, 2, nil, 1, "Track", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local processor = ARDOUR.LuaAPI.new_plugin (session, os.getenv ("ZUVO_VST3_UID"), ARDOUR.PluginType.VST3, "")
assert (not processor:isnil (), "the VST3 plug-in did not load")
tracks:front ():add_processor_by_index (processor, 0, nil, true)

local plugin = processor:to_insert ():plugin (0)
local preset = plugin:preset_by_label ("Snare Crack")
assert (preset and preset.label == "Snare Crack", "Ardour does not list the factory preset")
print ("loading " .. preset.uri)
io.stdout:flush ()
assert (plugin:load_preset (preset), "the preset did not load")
print (string.format ("loaded: input %.3f", ARDOUR.LuaAPI.get_processor_param (processor, 0)))

close_session ()
