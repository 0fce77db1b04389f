// Attachment points of the biped rig: name, bone, offset x y z, rotation w x y z.
tag_weapon "Right Hand" 0 0 -4 1 0 0 0
tag_bladeTip "Right Hand" 0 0 -40 1 0 0 0
tag_shield "Left Hand" 0 2 -3 1 0 0 0
tag_head head 0 0 10 1 0 0 0
tag_chest spine 4 0 12 1 0 0 0
"Effect Origin" pelvis 0 0 0 1 0 0 0
